#pragma once
#include "design/AppContext.h"
#include "projects/Project.h"
#include "screens/dashboard/WelcomeSheet.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class DashboardCard;
class ErrorLine;
class BackgroundVeil;
class MotionValue;
class ShadowCanvas;
class OnboardingCard;
class QScrollArea;
class QVBoxLayout;
class RecentProjectRow;
class TokenLabel;
class TokenLabel;

// The home screen of the main window: a greeting, the getting-started card and the welcome tour on first run,
// the cards to create, open or download a project, and every project for one-click opening.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    // Builds the download sheet; `onCloned` opens the project the sheet added.
    using CloneSheetFactory =
        std::function<QDialog*(const AppContext& context, QWidget* parent, std::function<void(const Project&)> onCloned)>;
    // The clone sheet.
    static CloneSheetFactory defaultCloneSheetFactory();

    explicit DashboardView(const AppContext& context, QWidget* parent = nullptr);

    bool appeared() const { return m_appeared; }
    // How long after coming on screen the staggered entry starts.
    void setEntryDelay(std::chrono::milliseconds delay) { m_entryTimer.setInterval(delay); }

    DashboardCard* createCard() const { return m_createCard; }
    DashboardCard* openCard() const { return m_openCard; }
    DashboardCard* cloneCard() const { return m_cloneCard; }
    // The action cards shown, in order.
    QList<DashboardCard*> shownCards() const;
    OnboardingCard* onboardingCard() const { return m_onboarding; }
    bool isOnboardingShown() const;
    QList<RecentProjectRow*> rows() const;
    bool isEmptyStateShown() const;
    bool isRecentLabelShown() const;
    // The tour or the download sheet while open.
    WelcomeSheet* welcomeSheet() const { return m_welcome; }
    QDialog* cloneSheet() const { return m_clone; }
    void setCloneSheetFactory(CloneSheetFactory factory) { m_cloneFactory = std::move(factory); }
    // The sentence of the last folder the store refused; empty when none.
    QString problemText() const;

    void createProject();
    void openProjects();
    void showCloneSheet();
    void dismissOnboarding();

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void addGettingStarted(ShadowCanvas* content);
    void addCards(ShadowCanvas* content);
    void addRecentProjects(ShadowCanvas* content);
    void rebuildRows();
    void updateCards();
    void updateOnboarding();
    void updateBelowCards();
    void setAppeared(bool appeared);
    void presentWelcome();
    void showProblem(const QString& sentence);
    void applyCardLook();

    AppContext m_context;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QWidget* m_onboardingHolder;
    OnboardingCard* m_onboarding;
    DashboardCard* m_createCard;
    DashboardCard* m_openCard;
    DashboardCard* m_cloneCard;
    QWidget* m_problemHolder;
    ErrorLine* m_problem;
    QWidget* m_recentLabel;
    QWidget* m_rowsHolder;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_emptyState;
    QList<QPointer<RecentProjectRow>> m_rows;
    QPointer<WelcomeSheet> m_welcome;
    QMetaObject::Connection m_welcomeWaits; // to the window's activation while the tour waits for it
    QPointer<QDialog> m_clone;
    CloneSheetFactory m_cloneFactory = defaultCloneSheetFactory();
    bool m_appeared = false;
    bool m_onboardingLeaving = false;
    MotionValue* m_cardFade = nullptr;
    BackgroundVeil* m_cardVeil = nullptr;
    ShadowCanvas* m_canvas = nullptr;
    QTimer m_entryTimer;
};
