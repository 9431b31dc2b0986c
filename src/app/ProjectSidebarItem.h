#pragma once
#include "design/Palette.h"
#include "projects/Project.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <functional>

class FocusRing;
class AppSettings;
class MenuBarPoller;
class MotionValue;

// What a project row shows, derived from the project, its state and the shared objects.
struct ProjectRowLook {
    QString tileSymbol;
    AdaptiveColor tileFill = Palette::surfaceHover;
    AdaptiveColor tileSymbolColor = Palette::textTertiary;
    AdaptiveColor nameColor = Palette::textPrimary;
    bool showsPin = false;
    QString statusText;
    AdaptiveColor statusColor = Palette::textTertiary;
    bool showsUnkelvedDot = false;
    AdaptiveColor dotColor = Palette::warning;
    QString cloudSymbol; // empty: none
    AdaptiveColor cloudColor = Palette::textTertiary;

    // unkelvedCount: the poller's count of changed files (0 when it has none for the project).
    static ProjectRowLook of(const Project& project, bool isActive, bool isBroken, int unkelvedCount,
                             bool gitHubConnected, bool ftpConfigured, const QDateTime& now);
};

// One project of the sidebar: its folder tile, name with pin mark, one status line, the unsaved-changes dot and
// one cloud or publishing symbol. Clicking runs the button's clicked signal; the row decides what that does.
class ProjectSidebarItem : public QAbstractButton {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    ProjectSidebarItem(const Project& project, bool isActive, bool isBroken, AppSettings* settings,
                       MenuBarPoller* poller, QWidget* parent = nullptr);

    const Project& project() const { return m_project; }
    void setProject(const Project& project);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isBroken() const { return m_broken; }
    void setBroken(bool broken);
    bool isHovering() const { return m_hovering; }
    // Drawn at 40% while the project is dragged.
    bool isDimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed);
    // Where "now" comes from (the system clock unless replaced).
    void setClock(Clock clock);

    // What the row shows, as of its last refresh.
    const ProjectRowLook& look() const { return m_look; }
    // Reads the project's state, the shared objects and the clock again and redraws.
    void refresh();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect statusRect(int width) const;
    ProjectRowLook currentLook() const;

    Project m_project;
    bool m_active;
    bool m_broken;
    bool m_hovering = false;
    bool m_pressed = false;
    bool m_dimmed = false;
    QPointer<AppSettings> m_settings;
    QPointer<MenuBarPoller> m_poller;
    Clock m_clock;
    ProjectRowLook m_look;
    MotionValue* m_hover;
    MotionValue* m_activeness;
    MotionValue* m_dot;
    FocusRing* m_focusRing;
};
