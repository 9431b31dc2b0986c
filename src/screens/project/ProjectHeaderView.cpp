/*
 * Draws the project's header: name, folder path, cloud link, version switcher and status pill on
 * the left, the menu and action buttons on the right. The constructor builds the lasting widgets,
 * and setState() stores a new state and calls rebuild(), which brings them in line with it; a
 * change of naming style takes the same route. The status pill and, when its style changes, the
 * kelve button are replaced rather than altered. The menu is filled each time it opens, from the
 * state of that moment. Clicks leave as signals, apart from opening the folder, the cloud page and
 * the menu.
 */
#include "screens/project/ProjectHeaderView.h"

#include "design/ChipButton.h"
#include "design/KitMenu.h"
#include "design/PlainText.h"
#include "design/StyledButton.h"
#include "design/Icons.h"
#include "design/Palette.h"
#include "design/StatusPill.h"
#include "design/Typography.h"
#include "git/GitRemote.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "design/HintState.h"
#include "design/GitTooltip.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// In pixels; a longer path is shortened in the middle by rebuild().
constexpr int pathMaxWidth = 420;

// `widget`'s text in `color` as `reference` resolves it (a child may not have the new appearance yet).
void setInk(QWidget* widget, const AdaptiveColor& color, const QWidget* reference)
{
    QPalette palette = widget->palette();
    const QColor ink = color.in(reference);
    // The same ink goes into three roles, so it applies whichever of them the widget draws its
    // text with.
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::Text, ink);
    widget->setPalette(palette);
}

// A bare symbol (and text) that Tab reaches, in a frame of `symbolFrame`, with room round it for the focus ring.
ChipButton* linkButton(QWidget* parent, const char* name, const QString& symbol, int symbolSize, int symbolFrame,
                       QMargins margins, const AdaptiveColor& color)
{
    auto* button = new ChipButton(symbol, symbolSize, QString(), Typography::caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Reached with Tab but not focused by a mouse click.
    button->setFocusPolicy(Qt::TabFocus);
    button->setLook({.fill = std::nullopt, .symbol = color, .text = color, .ringLine = std::nullopt});
    button->setPlacement(symbolFrame, 0, margins);
    return button;
}
} // namespace

namespace ProjectHeader {

std::optional<CloudLink> cloudLink(const std::optional<QString>& remoteURL)
{
    if (!remoteURL)
        return std::nullopt;
    QString text = remoteURL->trimmed();
    if (text.endsWith(QLatin1String(".git")))
        text.chop(4);

    QUrl url;
    // Matches user@host:path. The path may not begin with a slash or contain another colon, so
    // "me@host:/srv/site" gives no link. Being static, the pattern is compiled once.
    static const QRegularExpression scpStyle(QStringLiteral("^[A-Za-z0-9._-]+@([A-Za-z0-9.-]+):([^/:][^:]*)$"));
    // The "://" decides the reading: without it the text has to be in the scp style, and a plain
    // local path ends here without a link.
    if (!text.contains(QLatin1String("://"))) {
        const auto match = scpStyle.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        // The user name is dropped, as a web page needs the host and path alone. The two-argument
        // arg() fills both places in one pass, so a "%2" inside the host or path text is not
        // replaced again.
        url = QUrl(QStringLiteral("https://%1/%2").arg(match.captured(1), match.captured(2)), QUrl::StrictMode);
    } else {
        url = QUrl(text, QUrl::StrictMode);
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;

    QString label;
    // The host is detected from the remote as stored, not from the rewritten address; a host
    // without a case of its own gets the neutral "Open".
    switch (RemoteHost::detect(*remoteURL)) {
    case RemoteHost::GitHub: label = QStringLiteral("GitHub"); break;
    case RemoteHost::Bitbucket: label = QStringLiteral("Bitbucket"); break;
    case RemoteHost::Other: label = QStringLiteral("Open"); break;
    }
    return CloudLink{url, label};
}

} // namespace ProjectHeader

ProjectHeaderView::ProjectHeaderView(AppSettings* settings, HintState* hints, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_hints(hints)
{
    setObjectName(QStringLiteral("projectHeader"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 20, 28, 16);
    row->setSpacing(0);

    // The title part ends in a stretch, so it has to be added first for the toolbar to land at the
    // right edge.
    buildTitle(row);
    buildToolbar(row);

    if (m_settings)
        connect(m_settings, &AppSettings::namingStyleChanged, this, &ProjectHeaderView::rebuild);
    // Runs once on the default state, so that the widgets are consistent before the first
    // setState().
    rebuild();
}

// The name, and under it the folder, the cloud link, the version switcher and the status pill.
void ProjectHeaderView::buildTitle(QHBoxLayout* row)
{
    auto* title = new QVBoxLayout;
    title->setSpacing(6);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("projectName"));
    // Without this QLabel guesses the format, and a project named "<b>x</b>" would show as a bold
    // x.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(Typography::title.font());
    title->addWidget(m_name);

    auto* details = new QHBoxLayout;
    details->setSpacing(10);
    auto* place = new QHBoxLayout;
    place->setSpacing(6);
    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("projectPath"));
    m_path->setTextFormat(Qt::PlainText);
    m_path->setFont(Typography::caption.font());
    place->addWidget(m_path);
    m_showFolder = linkButton(this, "showInFileManager", QStringLiteral("folder"), 10, 12, QMargins(2, 0, 2, 2),
                              Palette::textTertiary);
    m_showFolder->setToolTip(QStringLiteral("Show in File Manager"));
    m_showFolder->setAccessibleName(QStringLiteral("Show in File Manager"));
    // The path is read at the click, so the button follows the project without being connected
    // anew.
    connect(m_showFolder, &ChipButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_state.project.path)); });
    place->addWidget(m_showFolder);
    // A space's width after the text, as the link always had.
    const int space = QFontMetrics(Typography::caption.font()).horizontalAdvance(QLatin1Char(' '));
    // With a space 3 pixels wide the right margin is 4 + 2 * 3 = 10.
    m_cloudLink = linkButton(this, "cloudLink", QStringLiteral("arrow.up.right"), 9, 13,
                             QMargins(2, 3, 4 + 2 * space, 4), Palette::accent);
    // The link is worked out again at the click by the function that rebuild() uses to show or
    // hide this button, so no second copy has to be kept in step.
    connect(m_cloudLink, &ChipButton::clicked, this, [this] {
        if (const auto link = ProjectHeader::cloudLink(m_state.project.remoteURL))
            QDesktopServices::openUrl(link->url);
    });
    place->addWidget(m_cloudLink);
    details->addLayout(place);

    m_switcher = new VersionSwitcherPill(this);
    connect(m_switcher, &VersionSwitcherPill::switchRequested, this, &ProjectHeaderView::switchBranchRequested);
    connect(m_switcher, &VersionSwitcherPill::makeLocalCopyRequested, this,
            &ProjectHeaderView::makeLocalCopyRequested);
    connect(m_switcher, &VersionSwitcherPill::backupRequested, this, &ProjectHeaderView::backupRequested);
    connect(m_switcher, &VersionSwitcherPill::refreshTeammatesRequested, this,
            &ProjectHeaderView::refreshTeammatesRequested);
    details->addWidget(m_switcher);
    // An empty slot that keeps the pill's place in the row; rebuild() puts a new pill in it or
    // leaves it empty.
    m_pillSlot = new QHBoxLayout;
    m_pillSlot->setContentsMargins(0, 0, 0, 0);
    details->addLayout(m_pillSlot);
    details->addStretch(1);
    // As tall with a status pill as without one: the header never jumps when the pill comes or goes.
    details->addStrut(std::max(StatusPill(QStringLiteral("x"), StatusPillVariant::clean).sizeHint().height(),
                               m_switcher->sizeHint().height()));
    title->addLayout(details);
    row->addLayout(title);
    row->addStretch(1);
}

// The toolbar: the "more" menu and the action buttons.
void ProjectHeaderView::buildToolbar(QHBoxLayout* row)
{
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(16);
    m_more = new StyledButton(ButtonStyle::secondary, QStringLiteral("More"), this);
    m_more->setObjectName(QStringLiteral("moreButton"));
    m_more->setSymbol(QStringLiteral("ellipsis"));
    m_more->setToolTip(QStringLiteral("Share, publish, or invite people"));
    m_moreMenu = new KitMenu(this);
    m_moreMenu->setObjectName(QStringLiteral("moreMenu"));
    // The items are made just before the menu shows, so setState() does not have to touch them.
    connect(m_moreMenu, &QMenu::aboutToShow, this, &ProjectHeaderView::rebuildMoreMenu);
    connect(m_more, &StyledButton::clicked, this,
            [this] { m_moreMenu->popup(m_more->mapToGlobal(QPoint(0, m_more->height() + 4))); });
    // Return opens the menu as Space does, as on a menu button of a desktop dialog.
    m_more->installEventFilter(this);
    toolbar->addWidget(m_more);

    auto* buttons = new QHBoxLayout;
    m_buttons = buttons;
    buttons->setSpacing(8);
    // The label uses the vimbo wording whatever the naming style is; applyTooltips() adds the
    // chosen style's term as a tooltip.
    const auto makeButton = [&](ButtonStyle style, Term term, const char* symbol, const char* name,
                                const char* git, const char* description) {
        auto* button = new StyledButton(style, vimboText(term), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setSymbol(QString::fromLatin1(symbol));
        // The term is kept as an int on the button itself, and applyTooltips() reads it back from
        // there. A button without it would get the term numbered 0.
        button->setProperty("term", static_cast<int>(term));
        GitTooltip::attach(button, QString::fromUtf8(git), QString::fromUtf8(description), m_hints, m_settings);
        buttons->addWidget(button);
        return button;
    };
    m_tryIdea = makeButton(ButtonStyle::secondary, Term::tryAnIdea, "lightbulb", "tryIdeaButton",
                           "git branch + checkout", "Experiment without breaking anything");
    m_keep = makeButton(ButtonStyle::ideaKeep, Term::keep, "checkmark", "keepButton", "git checkout main && git merge",
                        "Merge experiment into your project");
    m_toss = makeButton(ButtonStyle::ideaToss, Term::toss, "trash", "tossButton",
                        "git checkout main && git branch -D", "Discard experiment and return to main");
    m_kelveIt = makeButton(ButtonStyle::primary, Term::kelveIt, "square.and.arrow.down", "kelveItButton",
                           "git commit", "Save a snapshot of your project");
    connect(m_tryIdea, &StyledButton::clicked, this, &ProjectHeaderView::tryIdeaClicked);
    connect(m_keep, &StyledButton::clicked, this, &ProjectHeaderView::keepIdeaClicked);
    connect(m_toss, &StyledButton::clicked, this, &ProjectHeaderView::tossIdeaClicked);
    connect(m_kelveIt, &StyledButton::clicked, this, &ProjectHeaderView::kelveItClicked);
    toolbar->addLayout(buttons);
    row->addLayout(toolbar);
}

int ProjectHeaderView::frameHeight(AppSettings* settings, HintState* hints)
{
    // Measured once and kept for the rest of the run, with 0 standing for not measured yet. Later
    // calls return the same height whatever they pass in.
    static int height = 0;
    if (height == 0) {
        // A temporary header that is not shown. One-letter contents are enough, because the height
        // comes from fonts, margins and the fixed strut of the details row, not from the length of
        // the texts.
        ProjectHeaderView header(settings, hints);
        ProjectHeaderState state;
        state.project.name = QStringLiteral("x");
        state.project.path = QStringLiteral("/");
        header.setState(state);
        // Has the style applied before the size is asked for, which otherwise happens when a
        // widget is first shown.
        header.ensurePolished();
        height = header.sizeHint().height();
    }
    return height;
}

void ProjectHeaderView::setState(const ProjectHeaderState& state)
{
    // An equal state is skipped, which spares the deletion and new creation of the status pill.
    if (state == m_state)
        return;
    m_state = state;
    rebuild();
}

void ProjectHeaderView::applyColours()
{
    setInk(m_name, Palette::textPrimary, this);
    setInk(m_path, Palette::textTertiary, this);
}

void ProjectHeaderView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new appearance arrives as a palette change, and the inks have to be resolved again for it.
    // applyColours() sets the children's palettes, not this widget's, so it does not set off this
    // branch again.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void ProjectHeaderView::rebuild()
{
    const Project& project = m_state.project;
    m_name->setText(withoutDirectionControls(project.name));
    const QString path = project.displayPath();
    // Shortening in the middle keeps the start of the path and the folder at its end readable; the
    // tooltip is given the unshortened path.
    m_path->setText(m_path->fontMetrics().elidedText(withoutDirectionControls(path), Qt::ElideMiddle, pathMaxWidth));
    m_path->setToolTip(plainToolTip(path));

    const auto link = ProjectHeader::cloudLink(project.remoteURL);
    // Without a link the old label stays in the hidden button and is replaced when a link comes
    // back.
    m_cloudLink->setVisible(link.has_value());
    if (link) {
        m_cloudLink->setText(link->label);
        m_cloudLink->setAccessibleName(link->label);
    }
    applyColours();

    m_switcher->setState(m_state.versions);
    m_switcher->setVisible(m_state.hasVersionSwitcher && VersionSwitcher::isVisible(m_state.versions));

    // Deleting the pill also takes it out of the slot's layout. The pointer is cleared because one
    // case below makes no pill, and the next rebuild would otherwise delete the same one twice.
    delete m_statusPill;
    m_statusPill = nullptr;
    // An old version takes precedence over the kelved state: with both true the pill says "Viewing
    // an old version". With changes on the latest version there is no pill.
    if (m_state.isDetachedHead) {
        m_statusPill = new StatusPill(QStringLiteral("Viewing an old version"), StatusPillVariant::experimenting, this);
        m_statusPill->setToolTip(QStringLiteral("You're looking at an older snapshot, not editing the latest. "
                                                "Switch back to your main version to keep working."));
    } else if (!m_state.hasChanges) {
        const NamingStyle naming = namingStyleOf(m_settings);
        m_statusPill = new StatusPill(text(Term::allKelved, naming), StatusPillVariant::clean, this);
    }
    if (m_statusPill) {
        m_statusPill->setObjectName(QStringLiteral("statusPill"));
        m_pillSlot->addWidget(m_statusPill);
    }

    // Starting an idea and ending one exclude each other: either the first button shows, or the
    // keep and toss pair.
    m_tryIdea->setVisible(!m_state.isOnIdeaBranch);
    m_keep->setVisible(m_state.isOnIdeaBranch);
    m_toss->setVisible(m_state.isOnIdeaBranch);
    // The style is fixed at creation: a side copy gets the idea colour through a second button.
    const ButtonStyle kelveStyle = m_state.isOnSideCopy ? ButtonStyle::ideaPrimary : ButtonStyle::primary;
    if (m_kelveIt->buttonStyle() != kelveStyle) {
        // The new button repeats what makeButton() and buildToolbar() set up, including the stored
        // term and the click connection. Something added there for this button has to be added
        // here too.
        auto* replacement = new StyledButton(kelveStyle, vimboText(Term::kelveIt), this);
        replacement->setObjectName(QStringLiteral("kelveItButton"));
        replacement->setSymbol(QStringLiteral("square.and.arrow.down"));
        replacement->setProperty("term", static_cast<int>(Term::kelveIt));
        GitTooltip::attach(replacement, QStringLiteral("git commit"), QStringLiteral("Save a snapshot of your project"),
                           m_hints, m_settings);
        connect(replacement, &StyledButton::clicked, this, &ProjectHeaderView::kelveItClicked);
        // replaceWidget() returns the old layout item, which then belongs to the caller, hence the
        // delete. The old button itself is not freed by it and goes in the next statement.
        delete m_buttons->replaceWidget(m_kelveIt, replacement);
        delete m_kelveIt;
        m_kelveIt = replacement;
    }
    // This and the tooltips come after the exchange, so that they reach the button now in place.
    m_kelveIt->setEnabled(m_state.hasChanges);
    applyTooltips();
    update();
}

void ProjectHeaderView::applyTooltips()
{
    const NamingStyle naming = namingStyleOf(m_settings);
    for (StyledButton* button : {m_tryIdea, m_keep, m_toss, m_kelveIt}) {
        const auto term = static_cast<Term>(button->property("term").toInt());
        // The labels already use the vimbo words, so a tooltip would repeat them; in another style
        // it shows the same action in that style's words.
        button->setToolTip(naming == NamingStyle::vimbo ? QString() : text(term, naming));
    }
}

void ProjectHeaderView::rebuildMoreMenu()
{
    // clear() deletes the actions the menu owns, so their connections go with them and do not pile
    // up from one opening to the next.
    m_moreMenu->clear();
    const Project& project = m_state.project;
    const bool github = m_settings && m_settings->isGitHubConnected();
    // Tells whether a share or publish covers the last kelve; equal times count as covered. Kelved
    // at 10:00 and shared at 10:00 is true, and a kelve at 10:05 makes it false. A missing time on
    // either side gives false.
    const auto atOrAfterKelve = [&](const std::optional<QDateTime>& moment) {
        return moment && project.lastKelvedAt && *moment >= *project.lastKelvedAt;
    };

    QString cloudSymbol = QStringLiteral("icloud.and.arrow.up");
    QString cloudText = QStringLiteral("Share to the cloud\u2026");
    // Three wordings: the check mark when connected, synced and up to date; the plain offer when
    // merely connected; and the text with an ellipsis when GitHub is not connected. The click
    // sends the same request in each case.
    if (github && project.isSynced && atOrAfterKelve(project.lastBackedUpAt)) {
        cloudSymbol = QStringLiteral("checkmark.icloud");
        cloudText = QStringLiteral("Shared \u2014 share again");
    } else if (github) {
        cloudText = QStringLiteral("Share to the cloud");
    }
    QAction* cloud = m_moreMenu->addAction(Icons::icon(cloudSymbol), cloudText);
    cloud->setObjectName(QStringLiteral("cloudItem"));
    connect(cloud, &QAction::triggered, this, &ProjectHeaderView::backupRequested);

    // Without a configured FTP the first text stays, even for a project published before. With
    // one, a published project reads "publish again" while it is up to date and "Publish updates"
    // after a newer kelve.
    const bool ftp = m_settings && m_settings->isFTPConfigured();
    QString publishText = QStringLiteral("Publish to the web");
    if (ftp && project.isPublished() && atOrAfterKelve(project.lastPublishedAt))
        publishText = QStringLiteral("Published \u2014 publish again");
    else if (ftp && project.isPublished())
        publishText = QStringLiteral("Publish updates");
    QAction* publish = m_moreMenu->addAction(Icons::icon(QStringLiteral("globe")), publishText);
    publish->setObjectName(QStringLiteral("publishItem"));
    connect(publish, &QAction::triggered, this, &ProjectHeaderView::publishRequested);

    // Offered only for a project that is synced and may be shared; the separator belongs to the
    // item and is left out with it.
    if (project.isSynced && m_state.canShare) {
        m_moreMenu->addSeparator();
        QAction* invite = m_moreMenu->addAction(Icons::icon(QStringLiteral("person.badge.plus")),
                                                QStringLiteral("Invite people"));
        invite->setObjectName(QStringLiteral("inviteItem"));
        connect(invite, &QAction::triggered, this, &ProjectHeaderView::shareRequested);
    }
}

void ProjectHeaderView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::background.in(this));
    // Drawn after the background, which would cover it otherwise: at a height of 80 this is row
    // 79, the last one.
    p.fillRect(QRect(0, height() - 1, width(), 1), Palette::border.in(this));
}

bool ProjectHeaderView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_more && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The Enter key of the number pad reports the keypad modifier, so that one is let through;
        // with Shift, Ctrl or Alt held the key is left alone.
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // click() takes the same way as the mouse and opens the menu. Returning true ends the
            // key event here, so the button does not handle it as well.
            m_more->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
