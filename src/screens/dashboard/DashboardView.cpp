/*
 * Builds the home screen as one scrolled column and keeps it in step with the settings and the
 * project store. Signals from those two lead to small update methods that read the current state
 * afresh, so a user action changes the setting or the store and the signal then brings the view up
 * to date. Coming on screen starts a timer that releases the staggered entry, and hiding winds it
 * back. The canvas behind the cards and rows casts their shadows from shapes and layers it asks
 * them for. Settings and store may be null, and work that outlives a click holds the store and the
 * navigation through QPointer.
 */
#include "screens/dashboard/DashboardView.h"

#include "design/ErrorLine.h"
#include "design/FocusRing.h"
#include "design/FolderPanels.h"
#include "design/GitTooltip.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/MotionValue.h"
#include "design/Shadows.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"
#include "screens/dashboard/CardShadows.h"
#include "screens/dashboard/DashboardCards.h"
#include "screens/dashboard/OnboardingCard.h"
#include "screens/dashboard/StaggeredEntry.h"
#include "screens/dashboard/WelcomeSheet.h"
#include "sheets/cloud/CloneSheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <qcoro/qcorotask.h>

namespace {

// Opens `project` in the main window when the navigation still exists.
void openProject(const QPointer<NavigationState>& navigation, const QUuid& id)
{
    // The caller may be a coroutine resuming after a long wait, or a sheet's callback, so the
    // navigation can be gone by now; the project then simply isn't opened.
    if (!navigation.isNull())
        navigation->navigate(NavigationDestination::project(id));
}

} // namespace

DashboardView::CloneSheetFactory DashboardView::defaultCloneSheetFactory()
{
    return [](const AppContext& context, QWidget* parent, std::function<void(const Project&)> onCloned) -> QDialog* {
        return new CloneSheet(context, std::move(onCloned), parent);
    };
}

// The three add methods append to m_column, so their order is the order on screen, and they create
// the cards that the connections below need. The update calls come last because they touch widgets
// from each of those parts.
DashboardView::DashboardView(const AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("dashboardView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    scrollStop(m_scroll, QStringLiteral("Home"));
    outer->addWidget(m_scroll);

    // Created without a parent: setWidget below hands it to the scroll area, which then owns it.
    auto* content = new ShadowCanvas();
    m_canvas = content;
    content->setObjectName(QStringLiteral("dashboardContent"));
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(44, 40, 44, 32);
    m_column->setSpacing(0);

    auto* greeting = new TokenLabel(QStringLiteral("Welcome back"), Palette::textPrimary, Typography::hero, content);
    greeting->setObjectName(QStringLiteral("dashboardGreeting"));
    m_column->addWidget(greeting);
    m_column->addSpacing(4);
    auto* subtitle = new TokenLabel(QStringLiteral("What would you like to work on today?"), Palette::textTertiary,
                                    Typography::bodyLarge, content);
    subtitle->setObjectName(QStringLiteral("dashboardSubtitle"));
    m_column->addWidget(subtitle);
    m_column->addSpacing(32);

    addGettingStarted(content);
    addCards(content);
    addRecentProjects(content);

    // Takes up the spare height, so a short page stays at the top instead of being spread over the
    // window.
    m_column->addStretch(1);
    // QScrollArea needs the content's layout to be in place before setWidget, or the content may
    // not show.
    m_scroll->setWidget(content);

    // Single shot, since each showing needs one release: showEvent starts the timer and hideEvent
    // stops it. The 100 ms are a default that setEntryDelay can replace.
    m_entryTimer.setSingleShot(true);
    m_entryTimer.setInterval(100);
    connect(&m_entryTimer, &QTimer::timeout, this, [this] { setAppeared(true); });

    connect(m_createCard, &QAbstractButton::clicked, this, &DashboardView::createProject);
    connect(m_openCard, &QAbstractButton::clicked, this, &DashboardView::openProjects);
    connect(m_cloneCard, &QAbstractButton::clicked, this, &DashboardView::showCloneSheet);
    if (AppSettings* settings = m_context.settings) {
        connect(settings, &AppSettings::namingStyleChanged, this, &DashboardView::updateCards);
        connect(settings, &AppSettings::githubTokenChanged, this, &DashboardView::updateCards);
        connect(settings, &AppSettings::githubUsernameChanged, this, &DashboardView::updateCards);
        // Two parts hang on this setting: the getting-started card goes once it is set, and the
        // empty-state note may appear from then on.
        connect(settings, &AppSettings::hasSeenOnboardingChanged, this, [this] {
            updateOnboarding();
            updateBelowCards();
        });
    }
    if (ProjectStore* store = m_context.projectStore) {
        connect(store, &ProjectStore::projectsChanged, this, &DashboardView::rebuildRows);
        connect(store, &ProjectStore::folderRefused, this, &DashboardView::showProblem);
    }

    updateCards();
    // Set directly instead of through updateOnboarding: nothing is on screen yet, so there is
    // nothing to fade. Without settings the card stays hidden.
    m_onboardingHolder->setVisible(m_context.settings && !m_context.settings->hasSeenOnboarding());
    rebuildRows();
}

// The getting-started card, 24 points above the cards.
void DashboardView::addGettingStarted(ShadowCanvas* content)
{
    // The holder carries the gap under the card as its own margin, so hiding the holder removes
    // the card and the gap together.
    m_onboardingHolder = new QWidget(content);
    auto* holderLayout = new QVBoxLayout(m_onboardingHolder);
    holderLayout->setContentsMargins(0, 0, 0, 24);
    m_onboarding = new OnboardingCard([this] { dismissOnboarding(); }, m_onboardingHolder);
    holderLayout->addWidget(m_onboarding);
    m_column->addWidget(m_onboardingHolder);
    // The tour follows the card's appearance, and the setting is checked at that moment so that a
    // user who has already seen it isn't shown it again.
    connect(m_onboarding, &OnboardingCard::shown, this, [this] {
        if (m_context.settings && !m_context.settings->hasSeenOnboarding())
            presentWelcome();
    });
    // The card casts the card shadow; entering and leaving it fades against the background.
    m_cardVeil = new BackgroundVeil(m_onboarding);
    // Starts at 0, fully veiled. The veil has to exist before this point because applyCardLook
    // uses it together with the fade.
    m_cardFade = new MotionValue(0, [this] { applyCardLook(); }, this);
    // Puts the veil and margins in the state for 0 before any animation has run.
    applyCardLook();
    content->cast(m_onboarding, 16, [this] { return QRectF(m_onboarding->rect()); },
                  [this] { return cardShadow(0, m_cardFade->value()); });
}

// The three cards and, under them, why the store turned a chosen folder down.
void DashboardView::addCards(ShadowCanvas* content)
{
    auto* cards = new QHBoxLayout();
    cards->setSpacing(16);
    m_createCard = new DashboardCard(QStringLiteral("plus"), Palette::ideaSubtle, Palette::idea,
                                     QStringLiteral("Start something new"), QStringLiteral("Create a fresh project"), content);
    m_createCard->setObjectName(QStringLiteral("createCard"));
    m_openCard = new DashboardCard(QStringLiteral("folder.fill"), Palette::accentSubtle, Palette::accent,
                                   QStringLiteral("Open a project"), QStringLiteral("Pick an existing folder"), content);
    m_openCard->setObjectName(QStringLiteral("openCard"));
    // The title is left empty because it depends on the naming style; updateCards fills it in, and
    // the constructor calls that before the view is shown.
    m_cloneCard = new DashboardCard(QStringLiteral("square.and.arrow.down"), Palette::successSubtle, Palette::success,
                                    QString(), QStringLiteral("Download from GitHub"), content);
    m_cloneCard->setObjectName(QStringLiteral("cloneCard"));
    GitTooltip::attach(m_cloneCard, QStringLiteral("git clone"), QStringLiteral("Download a repository and all its history"),
                       m_context.hints, m_context.settings);
    // The equal stretch gives the visible cards equal widths. A hidden clone card takes no part in
    // the layout, so the other two then share the whole row.
    for (DashboardCard* card : {m_createCard, m_openCard, m_cloneCard}) {
        cards->addWidget(card, 1, Qt::AlignVCenter);
        content->cast(card, 16, [card] { return card->shadowShape(); }, [card] { return card->shadowLayers(); });
    }
    m_column->addLayout(cards);

    // Why the store turned a chosen folder down, 12 points under the cards.
    m_problemHolder = new QWidget(content);
    auto* problemLayout = new QVBoxLayout(m_problemHolder);
    // The gap is a margin inside the holder, so it disappears with the message instead of leaving
    // an empty strip.
    problemLayout->setContentsMargins(0, 12, 0, 0);
    m_problem = new ErrorLine(m_problemHolder);
    m_problem->setObjectName(QStringLiteral("dashboardProblem"));
    problemLayout->addWidget(m_problem);
    m_problemHolder->hide();
    m_column->addWidget(m_problemHolder);
    m_column->addSpacing(40);
}

// The recent projects, or the note while there are none.
void DashboardView::addRecentProjects(ShadowCanvas* content)
{
    auto* label = new TokenLabel(QStringLiteral("RECENT PROJECTS"), Palette::textTertiary, Typography::sectionLabel, content);
    label->setFont(letterSpaced(Typography::sectionLabel.font(), 0.6));
    label->setObjectName(QStringLiteral("recentProjectsLabel"));
    // The 12 points below the text belong to the label itself and vanish with it when there are no
    // projects.
    label->setContentsMargins(0, 0, 0, 12);
    m_recentLabel = label;
    m_column->addWidget(m_recentLabel);
    // Stays empty here; rebuildRows fills it and refills it on each change of the store.
    m_rowsHolder = new QWidget(content);
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    m_column->addWidget(m_rowsHolder);

    auto* emptySymbol = new SymbolView(QStringLiteral("tray"), 40, Palette::textTertiary, content);
    emptySymbol->setOpacity(0.3);
    auto* emptyTitle = new TokenLabel(QStringLiteral("No projects yet"), Palette::textTertiary, Typography::headline, content);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    auto* emptyLine = wrappingText(QStringLiteral("Start something new or open an existing folder to get going."),
                                   Palette::textTertiary.opacity(0.7), Typography::caption, content);
    emptyLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The symbol and the two texts were created on the canvas, but adding them to this widget's
    // layout makes them its children, so hiding it hides them too.
    m_emptyState = new QWidget(content);
    m_emptyState->setObjectName(QStringLiteral("dashboardEmptyState"));
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 48, 0, 48);
    empty->setSpacing(12);
    empty->addWidget(emptySymbol, 0, Qt::AlignHCenter);
    empty->addWidget(emptyTitle);
    empty->addWidget(emptyLine);
    m_column->addWidget(m_emptyState);
}

// isHidden asks whether the card itself was hidden. isVisible would also be false while a parent
// isn't on screen, so the answer here holds before the window is shown.
QList<DashboardCard*> DashboardView::shownCards() const
{
    QList<DashboardCard*> list;
    for (DashboardCard* card : {m_createCard, m_openCard, m_cloneCard}) {
        if (!card->isHidden())
            list << card;
    }
    return list;
}

bool DashboardView::isOnboardingShown() const
{
    return !m_onboardingHolder->isHidden();
}

// The list holds guarded pointers, so a row deleted elsewhere is skipped instead of being returned
// dangling.
QList<RecentProjectRow*> DashboardView::rows() const
{
    QList<RecentProjectRow*> list;
    for (const QPointer<RecentProjectRow>& row : m_rows) {
        if (!row.isNull())
            list << row.data();
    }
    return list;
}

bool DashboardView::isEmptyStateShown() const
{
    return !m_emptyState->isHidden();
}

bool DashboardView::isRecentLabelShown() const
{
    return !m_recentLabel->isHidden();
}

// Hiding the holder leaves the old sentence in the label, so the holder's state decides whether
// there is a problem to report.
QString DashboardView::problemText() const
{
    return m_problemHolder->isHidden() ? QString() : m_problem->text();
}

// Runs on a change of naming style, token or user name, as the last two can change whether GitHub
// is connected. Without settings the title falls back to the vimbo style and the clone card is
// hidden.
void DashboardView::updateCards()
{
    AppSettings* settings = m_context.settings;
    const NamingStyle style = settings ? settings->namingStyle() : NamingStyle::vimbo;
    m_cloneCard->setTitle(text(Term::getACopy, style));
    m_cloneCard->setVisible(settings && settings->isGitHubConnected());
}

// Brings the card in line with the setting. Showing is immediate; leaving is animated, with
// m_onboardingLeaving set from the start of the fade until the holder is hidden.
void DashboardView::updateOnboarding()
{
    const bool wanted = m_context.settings && !m_context.settings->hasSeenOnboarding();
    if (wanted) {
        // Clearing the flag also calls off a hide that is still pending, because the timer below
        // checks it first.
        m_onboardingLeaving = false;
        m_onboardingHolder->show();
        return;
    }
    // A second call during the fade must not start another animation and timer.
    if (m_onboardingHolder->isHidden() || m_onboardingLeaving)
        return;
    // With reduced motion, or while the view is off screen, a fade would serve nobody, so the
    // place is given up at once.
    if (Motion::reduceMotion() || !isVisible()) {
        m_onboardingHolder->hide();
        return;
    }
    // The card fades out with the content transition, then gives its place up.
    m_onboardingLeaving = true;
    m_cardFade->animateTo(0, Motion::gentle);
    // The holder keeps its height for the length of the fade, so the content below moves up only
    // after the card is gone.
    QTimer::singleShot(Motion::gentle.durationMs(), this, [this] {
        if (!m_onboardingLeaving)
            return;
        m_onboardingLeaving = false;
        m_onboardingHolder->hide();
    });
}

// Turns the fade value into the veil, the position and the shadow. The top and bottom margins add
// up to 24 at each step, so the card can slide without moving what is below. If the insertion
// offset were 8, a fade of 0.5 would give margins of 4 and 20, and a fade of 1 would give 0 and
// 24. The clamp keeps either margin from going negative.
void DashboardView::applyCardLook()
{
    const qreal shown = m_cardFade->value();
    m_cardVeil->setAmount(1 - shown);
    // While it enters the card sits lower within its place (which keeps its height); it leaves in place.
    const qreal lower = m_onboardingLeaving ? 0 : Transitions::content(Motion::reduceMotion()).insertion.offsetY;
    const int offset = std::clamp(qRound(lower * (1 - shown)), 0, 24);
    if (QLayout* layout = m_onboardingHolder->layout())
        layout->setContentsMargins(0, offset, 0, 24 - offset);
    ShadowCanvas::shadowChanged(m_onboarding);
}

// Chooses between three states: with projects, the label and rows; with none and the introduction
// seen, the note; with none and the introduction still open, neither, as the getting-started card
// already says what to do. A missing store counts as no projects, and missing settings as not
// seen.
void DashboardView::updateBelowCards()
{
    ProjectStore* store = m_context.projectStore;
    const bool hasProjects = store && !store->projects().isEmpty();
    const bool seen = m_context.settings && m_context.settings->hasSeenOnboarding();
    m_recentLabel->setVisible(hasProjects);
    m_rowsHolder->setVisible(hasProjects);
    m_emptyState->setVisible(!hasProjects && seen);
}

// Replaces the whole list instead of patching it, so order, stagger positions and contents come
// from one reading of the store. The old rows are deleted at once, which also takes them out of
// the layout before new ones are added.
void DashboardView::rebuildRows()
{
    for (const QPointer<RecentProjectRow>& row : std::as_const(m_rows)) {
        if (!row.isNull())
            delete row.data();
    }
    m_rows.clear();
    if (ProjectStore* store = m_context.projectStore) {
        // A copy, so sorting it leaves the store's own list as it is.
        QList<Project> sorted = store->projects();
        store->sortProjects(sorted);
        QPointer<NavigationState> navigation = m_context.navigation;
        for (int i = 0; i < sorted.size(); ++i) {
            auto* row = new RecentProjectRow(m_context, sorted[i], i, m_rowsHolder);
            // The click handler keeps the id by value because the sorted list is gone when this
            // method returns.
            const QUuid id = sorted[i].id;
            connect(row, &QAbstractButton::clicked, this, [navigation, id] { openProject(navigation, id); });
            m_rowsLayout->addWidget(row);
            m_canvas->cast(row, 12, [row] { return row->shadowShape(); }, [row] { return row->shadowLayers(); });
            // Rows built after the entry was released must be released too, or they would wait for
            // a timer that has already fired. Before that they stay held back with the rest.
            row->entry()->setReleased(m_appeared);
            m_rows << row;
        }
    }
    updateBelowCards();
}

void DashboardView::setAppeared(bool appeared)
{
    m_appeared = appeared;
    for (const QPointer<RecentProjectRow>& row : std::as_const(m_rows)) {
        if (!row.isNull())
            row->entry()->setReleased(appeared);
    }
    // The fade already belongs to the card's departure; animating it to 1 here would bring the
    // card back while it is leaving.
    if (m_onboardingLeaving)
        return;
    // The card is the first item of the staggered entry.
    if (!appeared)
        m_cardFade->jumpTo(0);
    else if (Motion::reduceMotion())
        m_cardFade->jumpTo(1);
    else
        m_cardFade->animateTo(1, Motion::entry, qRound(Motion::staggerDelay(0) * 1000));
}

void DashboardView::presentWelcome()
{
    if (!m_welcome.isNull())
        return;
    // Opened while the window is still being put on screen, the tour would end up behind it: it waits until the
    // window is active.
    QWindow* host = window()->windowHandle();
    // A window without a native handle skips the wait, and the tour is shown directly.
    if (host && !host->isActive()) {
        // The connection tests false until it is made and again after it is disconnected, so
        // repeated calls add no second one, yet a later wait is possible.
        if (!m_welcomeWaits)
            m_welcomeWaits = connect(host, &QWindow::activeChanged, this, [this, host] {
                // The signal also fires when the window loses activation, which isn't the moment
                // to go on.
                if (!host->isActive())
                    return;
                disconnect(m_welcomeWaits);
                // Returns to the event loop first, so the activation is finished before the tour
                // opens. presentWelcome then checks again, and waits anew if the window has lost
                // activation meanwhile.
                QTimer::singleShot(0, this, &DashboardView::presentWelcome);
            });
        return;
    }
    m_welcome = new WelcomeSheet(m_context.settings, window());
    m_welcome->show(); // not open(): that would make it window-modal
}

// Writes just the setting; its change signal makes the card leave and updates the part below.
void DashboardView::dismissOnboarding()
{
    if (AppSettings* settings = m_context.settings)
        settings->setHasSeenOnboarding(true);
}

void DashboardView::showProblem(const QString& sentence)
{
    m_problem->setText(sentence);
    m_problemHolder->show();
}

// Clears the previous refusal first, so that a message shown afterwards belongs to this attempt.
// Cancelling the panel ends here.
void DashboardView::createProject()
{
    m_problemHolder->hide();
    const std::optional<QString> folder = chooseNewProjectFolder();
    if (!folder)
        return;
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters but not the captures of a temporary lambda, which is gone after the first
    // suspension. The task runs on by itself, so the view may be destroyed before it finishes.
    [](QPointer<ProjectStore> store, QPointer<NavigationState> navigation, QString folder) -> QCoro::Task<> {
        if (store.isNull())
            co_return;
        const std::optional<Project> created = co_await store->createNewProject(folder);
        if (created)
            openProject(navigation, created->id);
    }(m_context.projectStore, m_context.navigation, *folder);
}

void DashboardView::openProjects()
{
    m_problemHolder->hide();
    const std::optional<QStringList> folders = chooseExistingProjectFolders();
    if (!folders)
        return;
    [](QPointer<ProjectStore> store, QPointer<NavigationState> navigation, QStringList folders) -> QCoro::Task<> {
        if (store.isNull())
            co_return;
        // Several folders may be chosen, but one project is opened: the first of those returned.
        // If none comes back, the dashboard stays.
        const QList<Project> added = co_await store->openExistingProjects(folders);
        if (!added.isEmpty())
            openProject(navigation, added.first().id);
    }(m_context.projectStore, m_context.navigation, *folders);
}

// One sheet at a time: while the guarded pointer is set, further clicks do nothing. An empty
// factory, or one that returns null, opens nothing.
void DashboardView::showCloneSheet()
{
    if (!m_clone.isNull() || !m_cloneFactory)
        return;
    QPointer<NavigationState> navigation = m_context.navigation;
    // The callback captures the navigation, not this view, so it doesn't depend on the dashboard
    // still being there.
    m_clone = m_cloneFactory(m_context, window(),
                             [navigation](const Project& project) { openProject(navigation, project.id); });
    if (!m_clone.isNull())
        m_clone->open();
}

void DashboardView::showEvent(QShowEvent*)
{
    m_entryTimer.start();
}

// Stopping the timer matters when the view is hidden within the delay: it would otherwise release
// the entry off screen. The reset lets the entry play again on the next showing.
void DashboardView::hideEvent(QHideEvent*)
{
    m_entryTimer.stop();
    setAppeared(false);
}

// The scroll viewport and the canvas don't fill themselves, so this is the background seen behind
// the cards.
void DashboardView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::background.in(this));
}
