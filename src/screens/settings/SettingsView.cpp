/*
 * Builds the settings page once, in the constructor: a header and a column of titled cards inside
 * one scroll area. addGroup() wraps each pane in a card and records it for groups(). Panes given
 * the shared settings object edit it themselves, while this class keeps the reminders title in
 * step with the naming style and passes the About pane's requests on to callbacks of the context.
 * Each time the page is shown it sorts out the focus and calls on the publishing and skill panes.
 */
#include "screens/settings/SettingsView.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "projects/AppSettings.h"
#include "screens/settings/AIAssistantPane.h"
#include "screens/settings/AboutPane.h"
#include "screens/settings/AppearancePane.h"
#include "screens/settings/BitbucketPane.h"
#include "screens/settings/GitHubPane.h"
#include "screens/settings/TerminologyPane.h"
#include "screens/settings/PublishingPane.h"
#include "screens/settings/NotificationsPane.h"
#include "screens/settings/RemindersPane.h"
#include "screens/settings/SettingsControls.h"
#include "screens/settings/SkillPane.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

QString SettingsView::versionText()
{
    // The build's version, the one the update check compares and names.
    const QString version = QStringLiteral(VK_VERSION);
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

QString SettingsView::buildText()
{
    // The macro must expand to a string literal, even an empty one; QStringLiteral does not
    // compile with a bare number.
    const QString build = QStringLiteral(VK_BUILD_NUMBER);
    return build.isEmpty() ? QStringLiteral("1") : build;
}

SettingsView::SettingsView(const AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("settingsView"));
    // The screen opens with the focus on itself, so no control shows a focus frame until Tab moves there.
    setFocusPolicy(Qt::ClickFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea();
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    scrollStop(m_scroll, QStringLiteral("Settings"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page is resized along with the viewport, so texts that wrap follow the window's width
    // and the horizontal bar can stay off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto* page = new QWidget();
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->addWidget(new SymbolView(QStringLiteral("gearshape.fill"), 20, Palette::accent), 0, Qt::AlignVCenter);
    auto* title = new TokenLabel(QStringLiteral("Settings"), Palette::textPrimary, Typography::title);
    title->setObjectName(QStringLiteral("settingsTitle"));
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch();
    column->addLayout(header);
    column->addSpacing(4);
    column->addWidget(new TokenLabel(QStringLiteral("Configure VimboKelve to work the way you want."),
                                     Palette::textTertiary, Typography::label));
    column->addSpacing(24);
    // The page already has its layout here, which QScrollArea needs in order to size it. Groups
    // added to the column later still make the page grow.
    m_scroll->setWidget(page);

    AppSettings* settings = context.settings;
    // The order of the calls below is the order on the page and in groups() alike, since each call
    // appends to both. The lambda refers to local variables, so it must not be kept beyond the
    // constructor.
    auto add = [&](const QString& icon, const QString& name, QWidget* content, const char* object) {
        SettingsGroup* group = addGroup(icon, name, content, object);
        column->addWidget(group);
        return group;
    };
    add(QStringLiteral("lightbulb.fill"), QStringLiteral("AI Assistant"), new AIAssistantPane(settings), "aiGroup");
    add(QStringLiteral("textformat"), QStringLiteral("Terminology"), new TerminologyPane(settings), "terminologyGroup");
    add(QStringLiteral("circle.lefthalf.filled"), QStringLiteral("Appearance"), new AppearancePane(settings),
        "appearanceGroup");
    SettingsGroup* reminders = add(QStringLiteral("bell.badge"), RemindersPane::groupTitle(int(settings->namingStyle())),
                                   new RemindersPane(settings), "remindersGroup");
    // The pane rewords its own rows, but the title belongs to the card around it and has to be
    // updated from here.
    connect(settings, &AppSettings::namingStyleChanged, reminders,
            [reminders, settings] { reminders->setTitle(RemindersPane::groupTitle(int(settings->namingStyle()))); });
    add(QStringLiteral("bell"), QStringLiteral("Notifications"), new NotificationsPane(settings), "notificationsGroup");
    add(QStringLiteral("cloud.fill"), QStringLiteral("Cloud Sharing"), new GitHubPane(settings), "cloudSharingGroup");
    add(QStringLiteral("cube.transparent"), QStringLiteral("Bitbucket Cloud"), new BitbucketPane(settings),
        "bitbucketGroup");
    // Kept in a member, like the skill pane, because showEvent() calls it; both must exist before
    // the view is first shown.
    m_publishing = new PublishingPane(settings, context.projectStore);
    add(QStringLiteral("paperplane.fill"), QStringLiteral("Publishing"), m_publishing, "publishingGroup");
    m_skill = new SkillPane(QDir::homePath());
    add(QStringLiteral("sparkles"), QStringLiteral("Works with Claude Code"), m_skill, "skillGroup");
    auto* about = new AboutPane(versionText(), buildText());
    connect(about, &AboutPane::tourRequested, this, &SettingsView::showWelcomeTour);
    // The context may come without this callback, and then the request does nothing.
    connect(about, &AboutPane::updateCheckRequested, this, [this] {
        if (m_context.checkForUpdates)
            m_context.checkForUpdates();
    });
    add(QStringLiteral("info.circle"), QStringLiteral("About"), about, "aboutGroup");
    // Takes up the spare height in a tall window, so the cards stay together at the top.
    column->addStretch();
}

// Leaves placing the card to the caller; until then it has no parent. Without content the card
// shows just its header.
SettingsGroup* SettingsView::addGroup(const QString& icon, const QString& title, QWidget* content, const char* name)
{
    auto* group = new SettingsGroup(icon, title);
    group->setObjectName(QString::fromLatin1(name));
    if (content != nullptr)
        group->content()->addWidget(content);
    m_groups.append(group);
    return group;
}

void SettingsView::showWelcomeTour()
{
    // m_tour is a QPointer, which turns null when the dialog is destroyed: a request is ignored
    // while a tour exists and works again after that.
    if (m_tour || !m_context.makeWelcomeTour)
        return;
    m_tour = m_context.makeWelcomeTour(window());
    if (!m_tour)
        return;
    // Closing must delete the dialog, because that is what clears m_tour. A tour that was merely
    // hidden would block every later request at the check above.
    m_tour->setAttribute(Qt::WA_DeleteOnClose);
    m_tour->show(); // not open(): the tour leaves the window free
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A control on the page that already has the window's focus keeps it. When nothing has it,
    // focusWidget() is null, isAncestorOf() returns false and the view takes the focus itself.
    if (!isAncestorOf(window()->focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // These run at every showing and not just the first, as the panes are built once and live as
    // long as the page.
    m_publishing->screenShown();
    m_skill->checkInstallation();
}
