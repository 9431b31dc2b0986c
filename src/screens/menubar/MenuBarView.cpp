/*
 * Builds and paints a fixed-width panel that lists projects with their change counts and offers a
 * few application actions. The constructor lays out a header, a search row, the project area and
 * the action rows once; rebuild() then refreshes what varies, replacing the project rows and
 * updating the pill. Store, poller and settings signals reach rebuild() through a zero-interval
 * timer, while typing in the search field calls it directly. A click on a project row, or on the
 * small button inside it, ends in navigateToProject(), which raises the main window first and then
 * emits the navigation event. Rows hold copies of their data, so a change shows up as a new row.
 */
#include "screens/menubar/MenuBarView.h"

#include "design/Divider.h"
#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/MotionValue.h"
#include "design/PlainText.h"
#include "design/ProgressSpinner.h"
#include "design/RoundedBox.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/SymbolView.h"
#include "design/TextField.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"
#include "monitoring/MenuBarPoller.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"
#include "screens/dashboard/DashboardCards.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <cmath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A capsule of text in token colours.
class Capsule : public QWidget {
public:
    Capsule(QMargins padding, QWidget* parent) : QWidget(parent), m_padding(padding) {}
    // The look can change the text's width, so the layout is told to ask for sizeHint() again as
    // well as repainting. updateHeader() reads the new hint right after this call to decide where
    // the pill goes.
    void setLook(const QString& text, AdaptiveColor textColor, AdaptiveColor fill)
    {
        m_text = text;
        m_textColor = textColor;
        m_fill = fill;
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        // The text's width rounded up: rounded down, the painter would cut its last letters for a fraction of a pixel.
        const QFontMetricsF metrics(Typography::captionSemibold.font());
        // With margins of 8 left and right, a text 40.2 wide gives 41 + 16 = 57.
        return {int(std::ceil(metrics.horizontalAdvance(m_text))) + m_padding.left() + m_padding.right(),
                int(std::ceil(metrics.height())) + m_padding.top() + m_padding.bottom()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A radius of half the height turns the short ends into half circles, whatever height the
        // layout gives.
        paintRoundedBox(painter, rect(), height() / 2.0, m_fill.in(this));
        painter.setFont(Typography::captionSemibold.font());
        painter.setPen(m_textColor.in(this));
        const QRect inside = rect().marginsRemoved(QMargins(m_padding.left(), 0, m_padding.right(), 0));
        // The text is elided against the width really given, which setMaximumWidth() in
        // updateHeader() can hold below the size hint.
        painter.drawText(inside, Qt::AlignCenter,
                         QFontMetrics(painter.font())
                             .elidedText(withoutDirectionControls(m_text), Qt::ElideRight, inside.width()));
    }

private:
    QMargins m_padding;
    QString m_text;
    AdaptiveColor m_textColor = Palette::textPrimary;
    AdaptiveColor m_fill = Palette::surface;
};

// The kelve button of a row: the save symbol on a 24-point tile.
class KelveButton : public QAbstractButton {
public:
    // The project's name goes into the accessible name because the tile shows the same symbol in
    // all rows and a screen reader could not tell them apart.
    KelveButton(const QString& projectName, QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("menuBarKelve"));
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(QStringLiteral("Kelve it — save a snapshot of your changes"));
        setAccessibleName(QStringLiteral("Kelve ") + projectName);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(painter, rect(), 6, Palette::accentSubtle.in(this));
        // The 12-point symbol starts at 6, leaving 6 points free on all sides of the 24-point
        // tile.
        Icons::paint(painter, QRectF(6, 6, 12, 12), QStringLiteral("square.and.arrow.down.fill"), Palette::accent.in(this));
        m_focusRing->paint(painter, rect(), 6);
    }

private:
    FocusRing* m_focusRing = new FocusRing(this);
};

} // namespace

// ---- MenuBarProjectRow

MenuBarProjectRow::MenuBarProjectRow(const Project& project, int changedCount, const QString& statusText,
                                     bool isActive, bool offersKelve, QWidget* parent)
    : QAbstractButton(parent), m_project(project), m_changedCount(changedCount), m_statusText(statusText),
      m_isActive(isActive), m_hover(new MotionValue(0, [this] { update(); }, this))
{
    // Name, status and open state are joined into one accessible name, since the row paints its
    // texts itself and has no child labels to be read out.
    setObjectName(QStringLiteral("menuBarProjectRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(project.name + QStringLiteral(", ") + statusText +
                      (isActive ? QStringLiteral(", currently open") : QString()));
    setAccessibleDescription(QStringLiteral("Opens this project in VimboKelve"));
    // The button is a child widget on top of the row, so a left click on it is handled there and
    // emits kelveRequested, not the row's own clicked. With a count of 0 it isn't created and
    // m_kelve stays null, which resizeEvent() and paintEvent() check.
    if (offersKelve && changedCount >= 1) {
        m_kelve = new KelveButton(project.name, this);
        connect(m_kelve, &QAbstractButton::clicked, this, &MenuBarProjectRow::kelveRequested);
    }
}

QString MenuBarProjectRow::badgeText() const
{
    return m_changedCount >= 1 ? QString::number(m_changedCount) : QString();
}

QString MenuBarProjectRow::badgeAccessibleText() const
{
    if (m_changedCount < 1)
        return {};
    return QStringLiteral("%1 unkelved %2").arg(m_changedCount).arg(m_changedCount == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

int MenuBarProjectRow::badgeWidth() const
{
    // Zero and negative counts have no badge. This must agree with badgeText() and with the test
    // in paintEvent(), or space would be kept for a badge that isn't drawn.
    if (m_changedCount < 1)
        return 0;
    // The 16 is 8 points of padding on either side of the digits.
    return QFontMetrics(Typography::captionSemibold.font()).horizontalAdvance(badgeText()) + 16;
}

QSize MenuBarProjectRow::sizeHint() const
{
    const int text = QFontMetrics(Typography::labelSemibold.font()).height() + 1 +
                     QFontMetrics(Typography::smallMedium.font()).height();
    // The width leaves 8 points on both sides of the panel: 280 - 16 = 264. The height is 8 above
    // and 8 below the taller of the 24-point button and the two text lines; lines of 16 and 13
    // with the 1-point gap give 30, so the row is 46 high.
    return {MenuBarView::panelWidth - 16, 16 + std::max(24, text)};
}

void MenuBarProjectRow::resizeEvent(QResizeEvent*)
{
    // Counted from the right edge: 8 of margin, the badge, a gap of 8, then the button. A row 264
    // wide with a badge of 24 puts the button at x = 264 - 8 - 24 - 8 - 24 = 200. paintEvent()
    // repeats these distances to keep the text clear of the button, so both must change together.
    if (m_kelve != nullptr)
        m_kelve->move(width() - 8 - badgeWidth() - 8 - 24, (height() - 24) / 2);
}

void MenuBarProjectRow::enterEvent(QEnterEvent*)
{
    // The animation changes m_hover step by step, and the callback given to it in the constructor
    // repaints the row; paintEvent() uses the value as the highlight's opacity.
    m_hover->animateTo(1, Motion::hover);
}

void MenuBarProjectRow::leaveEvent(QEvent*)
{
    m_hover->animateTo(0, Motion::hover);
}

void MenuBarProjectRow::keyPressEvent(QKeyEvent* event)
{
    // animateClick() shows the button pressed for a moment and then emits clicked, so the keyboard
    // takes the same path as the mouse. Other keys keep the base class's handling.
    if (isActivationKey(event))
        animateClick();
    else
        QAbstractButton::keyPressEvent(event);
}

void MenuBarProjectRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF row = rect();
    // The tint of the open project lies beneath the hover highlight, so both can be seen together.
    if (m_isActive)
        paintRoundedBox(painter, row, 8, Palette::accentSubtle.opacity(0.3).in(this));
    if (m_hover->value() > 0) {
        // Saving and restoring keeps the highlight's opacity from fading the dot, badge and texts
        // drawn afterwards.
        painter.save();
        painter.setOpacity(m_hover->value());
        paintRoundedBox(painter, row, 8, Palette::rowHover.in(this));
        painter.restore();
    }
    const int midY = height() / 2;
    // Status dot, with the accent ring around it for the open project.
    const QRectF dotFrame(8, midY - 7, 14, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush((m_changedCount <= 0 ? Palette::success : Palette::warning).in(this));
    // The dot is 8 wide in the middle of the 14-point frame. The ring's 2-point pen is centred on
    // a path drawn in by 1, so its outer edge just meets the frame and a gap of 1 point stays
    // between ring and dot.
    painter.drawEllipse(QRectF(dotFrame.center() - QPointF(4, 4), QSizeF(8, 8)));
    if (m_isActive) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::accent.in(this), 2));
        painter.drawEllipse(dotFrame.adjusted(1, 1, -1, -1));
    }

    // This is the right limit for the texts, moved left past whatever stands there. At a width of
    // 264 it starts at 256; a badge of 24 brings it to 224, and the button with its gap to 192.
    int right = width() - 8;
    if (m_changedCount >= 1) {
        const QFontMetrics badgeMetrics(Typography::captionSemibold.font());
        const QRectF badge(right - badgeWidth(), midY - (badgeMetrics.height() + 4) / 2.0, badgeWidth(),
                           badgeMetrics.height() + 4);
        paintRoundedBox(painter, badge, badge.height() / 2, Palette::warningSubtle.in(this));
        painter.setFont(Typography::captionSemibold.font());
        painter.setPen(Palette::warningText.in(this));
        painter.drawText(badge, Qt::AlignCenter, badgeText());
        right = int(badge.left()) - 8;
        if (m_kelve != nullptr)
            right -= 24 + 8;
    }
    const int left = 8 + 14 + 8;
    // The texts start at 30, so a limit of 192 leaves 162. A very narrow row would give a negative
    // width, which is held at 0 before it reaches the eliding and the text rectangles.
    const int room = std::max(0, right - left);
    const QFontMetrics nameMetrics(Typography::labelSemibold.font());
    const QFontMetrics statusMetrics(Typography::smallMedium.font());
    // Both lines are centred as one block: in a row 46 high with lines of 16 and 13, y = 23 - 30 /
    // 2 = 8.
    int y = midY - (nameMetrics.height() + 1 + statusMetrics.height()) / 2;
    painter.setFont(Typography::labelSemibold.font());
    painter.setPen((m_isActive ? Palette::accent : Palette::textPrimary).in(this));
    // Direction controls are taken out of the name before it is measured and drawn, because such
    // characters could reorder the text shown around them.
    painter.drawText(QRect(left, y, room, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(withoutDirectionControls(m_project.name), Qt::ElideRight, room));
    y += nameMetrics.height() + 1;
    painter.setFont(Typography::smallMedium.font());
    painter.setPen((m_changedCount < 1 ? Palette::textTertiary : Palette::warningText).in(this));
    painter.drawText(QRect(left, y, room, statusMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     statusMetrics.elidedText(withoutDirectionControls(m_statusText), Qt::ElideRight, room));
    // The ring is painted last so that neither the tint nor the highlight covers it.
    m_focusRing->paint(painter, row, 8);
}

// ---- MenuBarActionRow

MenuBarActionRow::MenuBarActionRow(const QString& icon, const QString& label, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_hover(new MotionValue(0, [this] { update(); }, this))
{
    // The label is kept as the button's own text, which paintEvent() reads back through text().
    setText(label);
    setAccessibleName(label);
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MenuBarActionRow::sizeHint() const
{
    // 6 points above and below the taller of the 16-point icon slot and the caption line. The
    // width of 264 plus the holder's margins of 8 on both sides makes up the panel's 280.
    return {MenuBarView::panelWidth - 16, 12 + std::max(16, QFontMetrics(Typography::caption.font()).height())};
}

void MenuBarActionRow::enterEvent(QEnterEvent*)
{
    m_hover->animateTo(1, Motion::hover);
}

void MenuBarActionRow::leaveEvent(QEvent*)
{
    m_hover->animateTo(0, Motion::hover);
}

void MenuBarActionRow::keyPressEvent(QKeyEvent* event)
{
    if (isActivationKey(event))
        animateClick();
    else
        QAbstractButton::keyPressEvent(event);
}

void MenuBarActionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover->value() > 0) {
        painter.save();
        painter.setOpacity(m_hover->value());
        paintRoundedBox(painter, rect(), 8, Palette::rowHover.in(this));
        painter.restore();
    }
    const int midY = height() / 2;
    // The 12-point icon is centred in a 16-point slot that begins at 8, hence the extra 2.
    Icons::paint(painter, QRectF(8 + 2, midY - 6, 12, 12), m_icon, Palette::textTertiary.in(this));
    painter.setFont(Typography::caption.font());
    painter.setPen(Palette::textSecondary.in(this));
    // The text begins at 32, after the margin, the icon slot and a gap of 8. Taking 40 from the
    // width leaves 8 free at the right.
    painter.drawText(QRect(8 + 16 + 8, 0, width() - 40, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     withoutDirectionControls(text()));
    m_focusRing->paint(painter, rect(), 8);
}

// ---- MenuBarView

MenuBarView::MenuBarView(const AppContext& context, Actions actions, QWidget* parent)
    : QWidget(parent), m_context(context), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("menuBarView"));
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The panel takes the size its layout asks for, so it grows and shrinks as rows and sections
    // come and go. The width follows the contents too, which is why rows ask for panelWidth - 16
    // and updateHeader() limits the pill.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The calls add to the column from top to bottom, so their order is the order on screen. All
    // of them must run before rebuild(), which uses the widgets they create.
    buildHeader(column);
    buildSearchRow(column);
    buildContent(column);
    buildActions(column);

    // Typing can rebuild at once, because the search field is not among the widgets that rebuild()
    // deletes.
    connect(m_search, &QLineEdit::textChanged, this, &MenuBarView::rebuild);
    // Changes arrive while a row may be handling its click: the rows are rebuilt once control returns.
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(0);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &MenuBarView::rebuild);
    // Starting a running timer restarts it, so several signals arriving together lead to one
    // rebuild.
    const auto later = [this] { m_rebuildTimer.start(); };
    if (ProjectStore* store = m_context.projectStore) {
        connect(store, &ProjectStore::projectsChanged, this, later);
        connect(store, &ProjectStore::activeProjectIdChanged, this, later);
    }
    if (MenuBarPoller* poller = m_context.menuBarPoller)
        connect(poller, &MenuBarPoller::projectStatusesChanged, this, later);
    if (AppSettings* settings = m_context.settings)
        connect(settings, &AppSettings::namingStyleChanged, this, later);
    rebuild();
}

// The header: the symbol, the name, the spinner and the pill.
void MenuBarView::buildHeader(QVBoxLayout* column)
{
    auto* header = new QHBoxLayout();
    header->setContentsMargins(12, 12, 12, 8);
    header->setSpacing(8);
    // The symbol at the title's size.
    const int symbolSize = Typography::headline.size;
    m_symbol = new SymbolView(QStringLiteral("books.vertical.fill"), symbolSize, Palette::accent, this);
    header->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_title = new TokenLabel(QStringLiteral("VimboKelve"), Palette::textPrimary, Typography::headline, this);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    // The stretch pushes the spinner and the pill to the right edge.
    header->addStretch(1);
    m_spinner = new ProgressSpinner(12, Palette::textTertiary, this);
    m_spinner->setObjectName(QStringLiteral("menuBarSpinner"));
    m_spinner->hide();
    header->addWidget(m_spinner, 0, Qt::AlignVCenter);
    auto* pill = new Capsule(QMargins(8, 3, 8, 3), this);
    pill->setObjectName(QStringLiteral("menuBarPill"));
    m_pill = pill;
    m_header = header;
    header->addWidget(m_pill, 0, Qt::AlignVCenter);
    column->addLayout(header);
    m_pillRow = new QHBoxLayout();
    m_pillRow->setContentsMargins(0, 0, 0, 0);
    // The leading stretch keeps the pill at the right on its own line as well.
    m_pillRow->addStretch(1);
    column->addLayout(m_pillRow);
    column->addWidget(new Divider(Palette::border, 8, this));
}

// The search row, from five projects on.
void MenuBarView::buildSearchRow(QVBoxLayout* column)
{
    m_searchRow = new QWidget(this);
    auto* searchOuter = new QVBoxLayout(m_searchRow);
    searchOuter->setContentsMargins(8, 8, 8, 4);
    auto* searchBox = new TextField(QStringLiteral("Search projects…"),
                                    TextField::Look{.stroke = std::nullopt,
                                                    .focusStroke = std::nullopt,
                                                    .insets = {8, 6, 8, 6},
                                                    .font = Typography::caption,
                                                    .symbol = QStringLiteral("magnifyingglass"),
                                                    .tight = true},
                                    m_searchRow);
    // The inner line edit is kept because its text drives filteredProjects(); showing and hiding
    // is done on m_searchRow as a whole.
    m_search = searchBox->edit();
    m_search->setObjectName(QStringLiteral("menuBarSearch"));
    m_search->setAccessibleName(QStringLiteral("Search projects"));
    searchOuter->addWidget(searchBox);
    column->addWidget(m_searchRow);
}

// The content: the empty state, no match, or the rows.
void MenuBarView::buildContent(QVBoxLayout* column)
{
    // The three parts of this section are all created here and rebuild() chooses between them by
    // visibility, so none has to be built again later.
    m_emptyState = new QWidget(this);
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 20, 0, 20);
    empty->setSpacing(6);
    m_empty = new TokenLabel(QStringLiteral("No projects tracked"), Palette::textTertiary, Typography::caption, m_emptyState);
    m_empty->setAlignment(Qt::AlignHCenter);
    m_emptyHint = new TokenLabel(QStringLiteral("Open VimboKelve to add one."), Palette::textTertiary.opacity(0.7),
                                 Typography::small, m_emptyState);
    m_emptyHint->setAlignment(Qt::AlignHCenter);
    // Both lines are given as one accessible name on the container.
    m_emptyState->setAccessibleName(QStringLiteral("No projects tracked. Open VimboKelve to add one."));
    empty->addWidget(m_empty);
    empty->addWidget(m_emptyHint);
    column->addWidget(m_emptyState);

    m_noMatch = new QWidget(this);
    auto* noMatch = new QVBoxLayout(m_noMatch);
    noMatch->setContentsMargins(0, 16, 0, 16);
    auto* noMatchText = new TokenLabel(QStringLiteral("No matching projects"), Palette::textTertiary, Typography::caption, m_noMatch);
    noMatchText->setAlignment(Qt::AlignHCenter);
    noMatch->addWidget(noMatchText);
    column->addWidget(m_noMatch);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("menuBarProjects"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the focus; the list around them shows none and takes none.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The holder follows the viewport's width, so the rows stretch with it and no sideways
    // scrolling is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsHolder = new QWidget();
    m_rowsHolder->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(8, 8, 8, 8);
    m_rowsLayout->setSpacing(2);
    // The scroll area takes ownership of the holder, which was created without a parent.
    m_scroll->setWidget(m_rowsHolder);
    column->addWidget(m_scroll);
    column->addWidget(new Divider(Palette::border, 8, this));
}

// The actions: open the window, settings, updates, quit.
void MenuBarView::buildActions(QVBoxLayout* column)
{
    auto* actionsHolder = new QWidget(this);
    auto* actionList = new QVBoxLayout(actionsHolder);
    actionList->setContentsMargins(8, 8, 8, 8);
    actionList->setSpacing(2);
    auto addAction = [&](const QString& icon, const QString& label, const QString& help, const char* name,
                         std::function<void()> run) {
        auto* row = new MenuBarActionRow(icon, label, help, actionsHolder);
        row->setObjectName(QString::fromLatin1(name));
        // The function is moved into the connection, since the parameter is gone once addAction
        // returns, long before a click.
        connect(row, &QAbstractButton::clicked, this, [run = std::move(run)] { run(); });
        actionList->addWidget(row);
        m_actionRows << row;
    };
    addAction(QStringLiteral("macwindow"), QStringLiteral("Open VimboKelve"), QStringLiteral("Open the main VimboKelve window"),
              "menuBarOpen", [this] {
                  if (m_actions.showMainWindow)
                      m_actions.showMainWindow();
              });
    addAction(QStringLiteral("gearshape"), QStringLiteral("Settings"), QStringLiteral("Open VimboKelve settings"),
              "menuBarSettings", [this] { openSettings(); });
    // The test is made while building, so with no function there is no row, and the row's handler
    // can call it unchecked. The open and quit rows exist either way and test their functions on
    // the click.
    if (m_actions.checkForUpdates)
        addAction(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Check for Updates…"),
                  QStringLiteral("See if a newer version of VimboKelve is available"), "menuBarUpdates",
                  [this] { m_actions.checkForUpdates(); });
    addAction(QStringLiteral("power"), QStringLiteral("Quit VimboKelve"), QStringLiteral("Quit VimboKelve"), "menuBarQuit",
              [this] {
                  if (m_actions.quit)
                      m_actions.quit();
              });
    column->addWidget(actionsHolder);
}

QString MenuBarView::pillText() const
{
    // isHidden() tells whether the pill itself was hidden, so the answer is right even before the
    // panel is shown, when isVisible() would still be false. The cast holds because buildHeader()
    // stores a Capsule in m_pill.
    return m_pill->isHidden() ? QString() : static_cast<Capsule*>(m_pill)->text();
}

QString MenuBarView::pillAccessibleText() const
{
    return m_pill->isHidden() ? QString() : m_pill->accessibleName();
}

bool MenuBarView::pillShowsChanges() const
{
    // Asks the poller directly, so it can be ahead of the painted pill until the waiting rebuild
    // has run.
    return m_context.menuBarPoller && m_context.menuBarPoller->hasUnkelvedChanges();
}

bool MenuBarView::isSearchShown() const
{
    return !m_searchRow->isHidden();
}

QString MenuBarView::emptyText() const
{
    if (!m_emptyState->isHidden())
        return m_empty->text();
    if (!m_noMatch->isHidden())
        return QStringLiteral("No matching projects");
    return {};
}

QList<MenuBarProjectRow*> MenuBarView::rows() const
{
    QList<MenuBarProjectRow*> list;
    for (const QPointer<MenuBarProjectRow>& row : m_rows) {
        if (!row.isNull())
            list << row.data();
    }
    return list;
}

QList<MenuBarActionRow*> MenuBarView::actionRows() const
{
    return m_actionRows;
}

QList<Project> MenuBarView::filteredProjects() const
{
    if (!m_context.projectStore)
        return {};
    QList<Project> list = m_context.projectStore->projects();
    // The sort works on this function's own list.
    m_context.projectStore->sortProjects(list);
    const QString search = m_search->text().toLower();
    // Matching ignores case and finds the text anywhere in the name: "lib" keeps "MyLibrary". An
    // empty search keeps the whole list.
    if (!search.isEmpty())
        list.removeIf([&search](const Project& p) { return !p.name.toLower().contains(search); });
    return list;
}

void MenuBarView::updateHeader()
{
    auto* pill = static_cast<Capsule*>(m_pill);
    const NamingStyle style = namingStyleOf(m_context.settings);
    MenuBarPoller* poller = m_context.menuBarPoller;
    // Unkelved changes come first, then the all-clear text if there are projects; with neither,
    // the pill is hidden.
    if (poller && poller->hasUnkelvedChanges()) {
        const int count = poller->unkelvedProjectCount();
        pill->setLook(QStringLiteral("%1 %2").arg(count).arg(text(Term::unkelvedCount, style)), Palette::warningText,
                      Palette::warningSubtle);
        pill->setAccessibleName(QStringLiteral("%1 projects with unkelved changes").arg(count));
        pill->show();
    } else if (m_context.projectStore && !m_context.projectStore->projects().isEmpty()) {
        pill->setLook(text(Term::allClear, style), Palette::successText, Palette::successSubtle);
        pill->setAccessibleName(QStringLiteral("All projects are kelved"));
        pill->show();
    } else {
        pill->hide();
    }
    // The window is 280 wide at every naming level: the pill stands beside the symbol and the title while it fits
    // the room they leave, and on a line of its own under them when it is longer, whole either way.
    const QMargins margins = m_header->contentsMargins();
    // With a symbol 16 wide and a title of 84, the room is 280 - 12 - 12 - 16 - 84 - 24 = 132: a
    // pill of 120 stands beside them, one of 150 goes below.
    const int room = panelWidth - margins.left() - margins.right() - m_symbol->sizeHint().width()
        - m_title->sizeHint().width() - 3 * m_header->spacing();
    const bool beside = pill->sizeHint().width() <= room;
    QHBoxLayout* place = beside ? m_header : m_pillRow;
    // The pill is moved only when its place changes. It leaves the other layout first, as a widget
    // belongs to one layout at a time.
    if (place->indexOf(pill) < 0) {
        (beside ? m_pillRow : m_header)->removeWidget(pill);
        place->addWidget(pill, 0, Qt::AlignVCenter);
    }
    // Under the title the pill keeps the header's edges; beside it the row is empty and takes no room.
    m_pillRow->setContentsMargins(beside ? QMargins() : QMargins(margins.left(), 0, margins.right(), margins.bottom()));
    // A text longer than even this limit is elided by the capsule rather than widening the panel.
    pill->setMaximumWidth(beside ? room : panelWidth - margins.left() - margins.right());
}

void MenuBarView::rebuild()
{
    // A rebuild still waiting on the timer is covered by this one.
    m_rebuildTimer.stop();
    updateHeader();
    const int total = m_context.projectStore ? int(m_context.projectStore->projects().size()) : 0;
    // Counts all projects, not those matching, so the field does not vanish while a search narrows
    // the list.
    m_searchRow->setVisible(total >= 5);

    // The rows are deleted at once, which also takes them out of the layout, so new rows don't
    // stand among old ones. That is why this must not run from inside a row's own signal.
    for (const QPointer<MenuBarProjectRow>& row : std::as_const(m_rows)) {
        if (!row.isNull())
            delete row.data();
    }
    m_rows.clear();
    const QList<Project> shown = filteredProjects();
    const NamingStyle style = namingStyleOf(m_context.settings);
    const std::optional<QUuid> active = m_context.projectStore ? m_context.projectStore->activeProjectId() : std::nullopt;
    for (const Project& project : shown) {
        // A project the poller has no entry for counts as 0, so its row has no badge and no
        // button.
        const int count = m_context.menuBarPoller ? m_context.menuBarPoller->projectStatuses().value(project.id, 0) : 0;
        const QString status = m_context.menuBarPoller ? m_context.menuBarPoller->statusText(project.id, style)
                                                       : text(Term::allKelved, style);
        // An empty active id compares unequal to any project's id, so no row is then marked as
        // open.
        auto* row = new MenuBarProjectRow(project, count, status, active == project.id, true, m_rowsHolder);
        // The handlers capture a copy of the id because project refers into a list that ends with
        // this function.
        const QUuid id = project.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { navigateToProject(id, false); });
        connect(row, &MenuBarProjectRow::kelveRequested, this, [this, id] { navigateToProject(id, true); });
        m_rowsLayout->addWidget(row);
        m_rows << row;
    }
    // With no projects the empty state shows; with six projects and none matching, the no-match
    // text; otherwise the list.
    m_emptyState->setVisible(total == 0);
    m_noMatch->setVisible(total > 0 && shown.isEmpty());
    m_scroll->setVisible(!shown.isEmpty());
    // The list grows with its rows up to 300 points, then scrolls. The height comes from the rows themselves:
    // rows just added to a shown window are not shown yet, so the layout would not count them.
    const QMargins margins = m_rowsLayout->contentsMargins();
    int rowsHeight = margins.top() + margins.bottom();
    for (const QPointer<MenuBarProjectRow>& row : std::as_const(m_rows))
        rowsHeight += row->sizeHint().height();
    // There is one gap fewer than there are rows, and none for an empty list. With rows of 46,
    // three give 16 + 138 + 4 = 158, while seven give 16 + 322 + 12 = 350 and are held at 300.
    rowsHeight += m_rowsLayout->spacing() * std::max(0, int(m_rows.size()) - 1);
    m_scroll->setFixedHeight(std::min(300, rowsHeight));
}

void MenuBarView::navigateToProject(const QUuid& id, bool kelve)
{
    m_isNavigating = true;
    m_spinner->fade(true);
    // The main window is raised before the event is emitted, so the navigation happens with the
    // window already brought up.
    if (m_actions.showMainWindow)
        m_actions.showMainWindow();
    QVariantMap details{{AppEvents::projectId, QVariant::fromValue(id)}};
    // Both kinds of click send the project's id; the action entry is what sets the kelve button
    // apart.
    if (kelve)
        details.insert(AppEvents::action, QStringLiteral("kelveIt"));
    if (m_context.events)
        Q_EMIT m_context.events->navigateToProject(details);
    QPointer<MenuBarView> self(this);
    // Nothing reports back when the navigation is done, so the spinner runs for a set time, 400 ms
    // unless setNavigationResetDelay() changed it. With this as the context object, the timer does
    // not call back after the view is destroyed.
    QTimer::singleShot(m_resetDelay, this, [self] {
        if (self.isNull())
            return;
        self->m_isNavigating = false;
        self->m_spinner->fade(false);
    });
}

void MenuBarView::openSettings()
{
    // As in navigateToProject(), the window comes first and the event second; the spinner is left
    // alone here.
    if (m_actions.showMainWindow)
        m_actions.showMainWindow();
    if (m_context.events)
        Q_EMIT m_context.events->navigateToSettings({});
}

void MenuBarView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::background.in(this));
}
