#include "app/ContentView.h"

#include "app/Destinations.h"
#include "app/LinkRouter.h"
#include "app/SidebarView.h"
#include "design/ClockedMotion.h"
#include "design/HintBar.h"
#include "design/HintState.h"
#include "design/Motion.h"
#include "design/Palette.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppEvents.h"
#include "projects/ProjectStore.h"
#include "screens/project/ProjectHeaderView.h"
#include "screens/settings/PublishingPane.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The 5-point strip between sidebar and detail area: a 1-point line in its middle, the left-right resize cursor,
// and a horizontal drag that resizes the sidebar.
class ResizeHandle : public QWidget {
public:
    std::function<void(int)> onDrag;
    std::function<void(int)> onDragEnd;

    explicit ResizeHandle(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sidebarDivider"));
        setFixedWidth(5);
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(2, 0, 1, height()), Palette::border.in(this));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_pressX = event->globalPosition().x();
        m_pressed = true;
        m_dragging = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressed)
            return;
        const qreal dx = event->globalPosition().x() - m_pressX;
        // A drag begins once the pointer has moved one point.
        if (!m_dragging && std::abs(dx) < 1)
            return;
        m_dragging = true;
        onDrag(qRound(dx));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_pressed || event->button() != Qt::LeftButton)
            return;
        m_pressed = false;
        const qreal dx = event->globalPosition().x() - m_pressX;
        if (m_dragging)
            onDragEnd(qRound(dx));
        m_dragging = false;
    }

private:
    qreal m_pressX = 0;
    bool m_pressed = false;
    bool m_dragging = false;
};

// Covers the view coming in with the background colour at `1 - opacity`: the view fades in over the background
// without a graphics effect, which would clash with the effects of the controls inside it.
class FadeVeil : public QWidget {
public:
    explicit FadeVeil(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("fadeVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setCover(qreal cover)
    {
        m_cover = cover;
        setVisible(cover > 0);
        raise();
        update();
    }
    qreal cover() const { return m_cover; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(m_cover);
        p.fillRect(rect(), Palette::background.in(this));
    }

private:
    qreal m_cover = 0;
};

// The detail area: shows one view over its whole size, clipped; a new view comes in with the content
// transition.
class DetailPane : public QWidget {
public:
    explicit DetailPane(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("detailPane"));
        m_veil = new FadeVeil(this);
        m_entrance = new ClockedMotion([this](qreal progress) { enter(progress); }, this);
    }

    // The view shown goes; the area shows the background, the first look of the next view's entrance, whose
    // motion counts from now, with the frame of a header `frameHeight` high when there is one to come.
    void clear(int frameHeight = 0)
    {
        if (m_frameHeight != frameHeight) {
            m_frameHeight = frameHeight;
            update();
        }
        if (!m_cleared.isValid())
            m_cleared.start();
        if (!m_view.isNull()) {
            // Put out of sight rather than hidden, which tells every widget of the view and would hold up the
            // click's first frame; the focus moves on from a hidden view as it does. The view goes in the next
            // turn of the event loop.
            if (m_view->isAncestorOf(QApplication::focusWidget()))
                m_view->hide();
            else
                m_view->move(width() + 1, 0);
            m_view->deleteLater();
        }
        m_view = nullptr;
        m_veil->setCover(0);
    }

    void show(QWidget* view)
    {
        clear();
        const QElapsedTimer cleared = m_cleared;
        m_cleared.invalidate();
        m_entrance->stop();
        m_view = view;
        if (view == nullptr) {
            m_veil->setCover(0);
            return;
        }
        view->setParent(this);
        m_transition = Transitions::content(Motion::reduceMotion()).insertion;
        // The window's first screen switches from nothing: it is there as the window shows, at rest.
        if (std::exchange(m_first, false)) {
            enter(1);
            view->show();
            return;
        }
        m_progress = 0;
        // The entrance began when the area was cleared for it (the click), not once the view was built.
        m_entrance->start(Motion::screen, cleared);
        view->show();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override
    {
        // As the header paints itself: the background with its line along the bottom.
        if (m_frameHeight <= 0 || !m_view.isNull())
            return;
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), m_frameHeight), Palette::background.in(this));
        p.fillRect(QRect(0, m_frameHeight - 1, width(), 1), Palette::border.in(this));
    }

private:
    void enter(qreal progress)
    {
        m_progress = progress;
        place();
        m_veil->setCover(m_view.isNull() ? 0 : (1 - opacity()));
    }
    qreal opacity() const { return m_transition.opacity + (1 - m_transition.opacity) * m_progress; }
    void place()
    {
        m_veil->setGeometry(rect());
        if (!m_view.isNull())
            m_view->setGeometry(rect().translated(0, qRound(m_transition.offsetY * (1 - m_progress))));
    }

    QPointer<QWidget> m_view;
    QElapsedTimer m_cleared;
    FadeVeil* m_veil;
    int m_frameHeight = 0;
    ClockedMotion* m_entrance;
    ViewTransition m_transition;
    qreal m_progress = 1;
    bool m_first = true; // no screen shown yet
};

// Text the person typed into a field of `sheet` and that is still there; text the program put in (a suggestion,
// a pre-filled message) does not count.
bool holdsTypedText(const QWidget* sheet)
{
    for (const QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
        if (!field->isReadOnly() && field->isModified() && !field->text().isEmpty())
            return true;
    }
    for (const QPlainTextEdit* field : sheet->findChildren<QPlainTextEdit*>()) {
        if (!field->isReadOnly() && field->document()->isModified() && !field->document()->isEmpty())
            return true;
    }
    for (const QTextEdit* field : sheet->findChildren<QTextEdit*>()) {
        if (!field->isReadOnly() && field->document()->isModified() && !field->document()->isEmpty())
            return true;
    }
    return false;
}

} // namespace

ContentView::ContentView(const AppContext& context, QWidget* parent, FirstScreen first)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("contentView"));
    m_context.hints = new HintState(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new SidebarView(m_context, shownSidebarWidth(), this);
    row->addWidget(m_sidebar);
    auto* handle = new ResizeHandle(this);
    handle->onDrag = [this](int dx) { setDragOffset(dx); };
    handle->onDragEnd = [this](int dx) { endSidebarDrag(dx); };
    m_divider = handle;
    row->addWidget(handle);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_detail = new DetailPane(this);
    m_detail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_detail, 1);
    m_hintBar = new HintBar(m_context.hints, this);
    column->addWidget(m_hintBar);
    row->addLayout(column, 1);

    // Any program can send a link: what would close a sheet with typed text waits for the person to close it.
    AppEvents* events = m_context.events;
    connect(events, &AppEvents::navigateToProject, this, [this](const QVariantMap& details) {
        navigateWhenNothingIsLost([this, details] { handleNavigateToProject(details); });
    });
    const auto navigateTo = [this](NavigationDestination destination) {
        navigateWhenNothingIsLost([this, destination] { m_context.navigation->navigate(destination); });
    };
    connect(events, &AppEvents::navigateToSettings, this, [navigateTo] { navigateTo(NavigationDestination::settings()); });
    connect(events, &AppEvents::navigateToDashboard, this,
            [navigateTo] { navigateTo(NavigationDestination::dashboard()); });
    connect(events, &AppEvents::navigateToGlossary, this, [navigateTo] { navigateTo(NavigationDestination::glossary()); });
    connect(m_context.navigation, &NavigationState::currentDestinationChanged, this,
            &ContentView::destinationChanged);
    connect(m_context.projectStore, &ProjectStore::projectsChanged, this, &ContentView::projectsChanged);

    // The first destination is shown without starting or stopping anything.
    if (first == FirstScreen::now)
        showDestination();
    // Measured while the window waits, so a first click on a project does not pay for it.
    QTimer::singleShot(0, this, [this] { ProjectHeaderView::frameHeight(m_context.settings, m_context.hints); });
}

void ContentView::showFirstDestination()
{
    if (!m_destinationShown)
        showDestination();
}

int ContentView::shownSidebarWidth() const
{
    return std::clamp(m_sidebarWidth + m_dragOffset, sidebarMinWidth, sidebarMaxWidth);
}

void ContentView::setDragOffset(int offset)
{
    m_dragOffset = offset;
    m_sidebar->setSidebarWidth(shownSidebarWidth());
}

void ContentView::endSidebarDrag(int translation)
{
    m_sidebarWidth = std::clamp(m_sidebarWidth + translation, sidebarMinWidth, sidebarMaxWidth);
    setDragOffset(0);
}

QDialog* ContentView::sheetWithTypedText() const
{
    for (QDialog* sheet : window()->findChildren<QDialog*>()) {
        if (sheet->isVisible() && holdsTypedText(sheet))
            return sheet;
    }
    return nullptr;
}

void ContentView::navigateWhenNothingIsLost(std::function<void()> navigation)
{
    m_waitingNavigation = std::move(navigation);
    runWaitingNavigation();
}

void ContentView::runWaitingNavigation()
{
    if (!m_waitingNavigation)
        return;
    const auto queuedOnce = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    if (QDialog* sheet = sheetWithTypedText()) {
        // Looked at again once it has closed (another sheet may still hold typed text).
        connect(sheet, &QDialog::finished, this, &ContentView::runWaitingNavigation, queuedOnce);
        connect(sheet, &QObject::destroyed, this, &ContentView::runWaitingNavigation, queuedOnce);
        return;
    }
    // Server details typed into Settings and not yet tested are kept as sheets are: looked at again once the
    // form changes (tested and stored, or cleared).
    for (PublishingPane* pane : window()->findChildren<PublishingPane*>()) {
        if (pane->holdsUnsavedDetails()) {
            connect(pane, &PublishingPane::detailsChanged, this, &ContentView::runWaitingNavigation, queuedOnce);
            connect(pane, &QObject::destroyed, this, &ContentView::runWaitingNavigation, queuedOnce);
            return;
        }
    }
    const std::function<void()> navigation = std::exchange(m_waitingNavigation, {});
    navigation();
}

void ContentView::handleNavigateToProject(const QVariantMap& details)
{
    const QVariant idValue = details.value(AppEvents::projectId);
    if (idValue.typeId() != QMetaType::QUuid)
        return;
    const QUuid id = idValue.toUuid();
    m_context.navigation->navigate(NavigationDestination::project(id));

    const QVariant action = details.value(AppEvents::action);
    if (action.typeId() != QMetaType::QString)
        return;
    QVariantMap request{{AppEvents::sheet, action.toString()}, {AppEvents::projectId, id}};
    // A message may only pre-fill: the text is cut and cleaned like a link's, and dropped when nothing is left.
    const QVariant prefill = details.value(AppEvents::prefillMessage);
    if (prefill.typeId() == QMetaType::QString) {
        const QString cleaned = LinkRouter::cleanMessage(prefill.toString());
        if (!cleaned.isEmpty())
            request.insert(AppEvents::prefillMessage, cleaned);
    }
    // The request is posted whatever happens to this window meanwhile.
    QPointer<AppEvents> events = m_context.events;
    QTimer::singleShot(m_openSheetDelay, events, [events, request] {
        if (!events.isNull())
            Q_EMIT events->openSheet(request);
    });
}

void ContentView::destinationChanged()
{
    const NavigationDestination current = m_context.navigation->currentDestination();
    std::optional<Project> project;
    if (current.kind == NavigationDestination::Kind::project)
        project = m_context.projectStore->project(current.projectId);
    // The click answers before anything else starts: the sidebar's selection and the start of the next screen's
    // entrance (for a project, the empty frame of its header) are on screen at once (only what changed is
    // painted, and the window system is sent the frame), then the project's reads start and the screen is built.
    const int frame = project ? ProjectHeaderView::frameHeight(m_context.settings, m_context.hints) : 0;
    static_cast<DetailPane*>(m_detail)->clear(frame);
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
    if (project) {
        // A folder already watched (the start link's, whose reads began before the window showed) goes on.
        FolderWatcher* watcher = m_context.folderWatcher;
        if (!watcher->isWatching() || watcher->watchedURL() != project->path)
            watcher->startWatching(project->path);
        m_context.projectStore->setActiveProjectId(project->id);
    } else {
        m_context.folderWatcher->stopWatching();
        m_context.projectStore->setActiveProjectId(std::nullopt);
    }
    showDestination();
}

void ContentView::showDestination()
{
    const NavigationDestination current = m_context.navigation->currentDestination();
    QWidget* view = nullptr;
    QString key = current.id();
    switch (current.kind) {
    case NavigationDestination::Kind::dashboard: view = Destinations::dashboard(m_context); break;
    case NavigationDestination::Kind::glossary: view = Destinations::glossary(m_context); break;
    case NavigationDestination::Kind::settings: view = Destinations::settings(m_context); break;
    case NavigationDestination::Kind::project:
        if (const std::optional<Project> project = m_context.projectStore->project(current.projectId)) {
            view = Destinations::project(m_context, *project);
        } else {
            // A project that is gone: an empty area that goes back to the dashboard.
            key.clear();
            QTimer::singleShot(0, this, &ContentView::returnToDashboard);
        }
        break;
    }
    m_destinationKey = key;
    m_destination = view;
    m_destinationShown = true;
    static_cast<DetailPane*>(m_detail)->show(view);
}

void ContentView::projectsChanged()
{
    const NavigationDestination current = m_context.navigation->currentDestination();
    if (current.kind == NavigationDestination::Kind::project && !m_destinationKey.isEmpty() &&
        !m_context.projectStore->project(current.projectId))
        showDestination();
}

void ContentView::returnToDashboard()
{
    const NavigationDestination current = m_context.navigation->currentDestination();
    if (current.kind == NavigationDestination::Kind::project && !m_context.projectStore->project(current.projectId))
        m_context.navigation->navigate(NavigationDestination::dashboard());
}

void ContentView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::background.in(this));
}
