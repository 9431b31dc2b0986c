#pragma once
#include "design/AppContext.h"
#include "design/FocusRing.h"
#include "projects/Project.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <functional>

class MotionValue;
class ProgressSpinner;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class TokenLabel;

// One project of the menu-bar window: status dot, name, status line and, with changes, the kelve button and
// the count badge.
class MenuBarProjectRow : public QAbstractButton {
    Q_OBJECT
public:
    MenuBarProjectRow(const Project& project, int changedCount, const QString& statusText, bool isActive,
                      bool offersKelve, QWidget* parent = nullptr);

    const Project& project() const { return m_project; }
    int changedCount() const { return m_changedCount; }
    QString statusText() const { return m_statusText; }
    bool isActive() const { return m_isActive; }
    // The kelve button; null when the row shows none.
    QAbstractButton* kelveButton() const { return m_kelve; }
    // "3 unkelved files"; empty without a badge.
    QString badgeAccessibleText() const;
    QString badgeText() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void kelveRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int badgeWidth() const;

    Project m_project;
    int m_changedCount;
    QString m_statusText;
    bool m_isActive;
    QAbstractButton* m_kelve = nullptr;
    MotionValue* m_hover;
    FocusRing* m_focusRing = new FocusRing(this);
};

// One of the window's action rows: a symbol and a label.
class MenuBarActionRow : public QAbstractButton {
    Q_OBJECT
public:
    MenuBarActionRow(const QString& icon, const QString& label, const QString& help, QWidget* parent = nullptr);
    QString icon() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_icon;
    MotionValue* m_hover;
    FocusRing* m_focusRing = new FocusRing(this);
};

// The window opened from the tray icon: every project with its number of changed files, a search from five
// projects on, and the ways into the main window. It changes no stored data: choices become navigation
// messages, posted right after the main window is brought up.
class MenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 280;

    struct Actions {
        std::function<void()> showMainWindow;
        std::function<void()> checkForUpdates; // no "Check for Updates…" row when empty
        std::function<void()> quit;
    };

    MenuBarView(const AppContext& context, Actions actions, QWidget* parent = nullptr);

    // The header pill's text and accessible label; empty when none shows.
    QString pillText() const;
    QString pillAccessibleText() const;
    bool pillShowsChanges() const;
    QLineEdit* searchField() const { return m_search; }
    bool isSearchShown() const;
    // "No projects tracked", "No matching projects", or empty while rows show.
    QString emptyText() const;
    QList<MenuBarProjectRow*> rows() const;
    QList<MenuBarActionRow*> actionRows() const;
    bool isNavigating() const { return m_isNavigating; }
    void setNavigationResetDelay(std::chrono::milliseconds delay) { m_resetDelay = delay; }

    // The projects shown: the store's display order, narrowed by the search text.
    QList<Project> filteredProjects() const;

    void navigateToProject(const QUuid& id, bool kelve);
    void openSettings();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildHeader(QVBoxLayout* column);
    void buildSearchRow(QVBoxLayout* column);
    void buildContent(QVBoxLayout* column);
    void buildActions(QVBoxLayout* column);
    void rebuild();
    void updateHeader();

    AppContext m_context;
    Actions m_actions;
    QLineEdit* m_search;
    QWidget* m_searchRow;
    QHBoxLayout* m_header = nullptr;
    QHBoxLayout* m_pillRow = nullptr; // under the header: the pill when it is too long to stand beside the title
    QWidget* m_symbol = nullptr;
    TokenLabel* m_title = nullptr;
    QWidget* m_pill;
    ProgressSpinner* m_spinner;
    QScrollArea* m_scroll;
    QWidget* m_rowsHolder;
    QVBoxLayout* m_rowsLayout;
    TokenLabel* m_empty;
    TokenLabel* m_emptyHint;
    QWidget* m_emptyState;
    QWidget* m_noMatch;
    QList<QPointer<MenuBarProjectRow>> m_rows;
    QList<MenuBarActionRow*> m_actionRows;
    QTimer m_rebuildTimer;
    bool m_isNavigating = false;
    std::chrono::milliseconds m_resetDelay{400};
};
