#pragma once
#include "design/AppContext.h"
#include "design/HintState.h"
#include "projects/NavigationState.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

class HintBar;
class QDialog;
class MotionValue;
class SidebarView;

// The main window's content: the project sidebar, a divider that resizes it, and the screen of the current
// destination with the hint bar below. It turns the navigation messages into navigation, watches the folder of
// the project shown (and only that one) and marks it as the active project. A navigation message that would close
// an open sheet holding text the person typed waits until that sheet is closed.
class ContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarMinWidth = 240;
    static constexpr int sidebarMaxWidth = 400;
    static constexpr int sidebarStartWidth = 280;
    static constexpr std::chrono::milliseconds openSheetDelay{300};

    // Whether the screen of the first destination is built with the view, or waits for a navigation (a link given
    // at launch) or for showFirstDestination().
    enum class FirstScreen { now, later };

    // `context` holds the shared objects; the window's hint state is made here.
    explicit ContentView(const AppContext& context, QWidget* parent = nullptr, FirstScreen first = FirstScreen::now);

    // Builds the screen of the current destination when none has been shown yet; nothing otherwise.
    void showFirstDestination();

    SidebarView* sidebar() const { return m_sidebar; }
    QWidget* divider() const { return m_divider; }
    HintBar* hintBar() const { return m_hintBar; }
    HintState* hintState() const { return m_context.hints; }
    // The screen shown for the current destination; nothing where none exists yet.
    QWidget* destinationView() const { return m_destination; }
    // The key of what the detail area shows: "dashboard", "project-<UUID>", "glossary", "settings"; empty for a
    // project that is no longer in the store.
    QString destinationKey() const { return m_destinationKey; }

    int sidebarWidth() const { return m_sidebarWidth; }
    // The width drawn: the width at rest plus a drag in progress, kept between the bounds.
    int shownSidebarWidth() const;
    void setDragOffset(int offset);
    void endSidebarDrag(int translation);

    // How long a navigation with an action waits before it asks the project screen for the sheet.
    void setOpenSheetDelay(std::chrono::milliseconds delay) { m_openSheetDelay = delay; }
    // An open sheet of this window with text the person typed in it, which a navigation would throw away.
    QDialog* sheetWithTypedText() const;
    // A navigation message is waiting for such a sheet to close.
    bool isNavigationWaiting() const { return bool(m_waitingNavigation); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void navigateWhenNothingIsLost(std::function<void()> navigation);
    void runWaitingNavigation();
    void handleNavigateToProject(const QVariantMap& details);
    void destinationChanged();
    void showDestination();
    void projectsChanged();
    void returnToDashboard();

    AppContext m_context;
    SidebarView* m_sidebar;
    QWidget* m_divider;
    QWidget* m_detail;
    HintBar* m_hintBar;
    QPointer<QWidget> m_destination;
    QString m_destinationKey;
    bool m_destinationShown = false;
    int m_sidebarWidth = sidebarStartWidth;
    int m_dragOffset = 0;
    std::chrono::milliseconds m_openSheetDelay = openSheetDelay;
    // The latest navigation message that came while a sheet held typed text; a later one replaces it.
    std::function<void()> m_waitingNavigation;
};
