#pragma once
#include "design/AppContext.h"
#include "design/FocusRing.h"
#include "design/Palette.h"
#include "design/Shadows.h"
#include "projects/Project.h"

#include <QAbstractButton>
#include <QPointer>

class QKeyEvent;
class MotionValue;
class StaggeredEntry;

// A large action card of the dashboard: an icon tile, a title and a line under it on a raised, outlined card
// that lifts 2 points and takes the hover outline and shadow under the pointer.
class DashboardCard : public QAbstractButton {
    Q_OBJECT
public:
    DashboardCard(const QString& iconName, AdaptiveColor iconBgColor, AdaptiveColor iconColor, const QString& title,
                  const QString& subtitle, QWidget* parent = nullptr);

    QString iconName() const { return m_iconName; }
    QString title() const { return text(); }
    void setTitle(const QString& title);
    QString subtitle() const { return m_subtitle; }
    bool isHovering() const { return m_hovering; }
    // How far the card is drawn above its place (2 while hovered, 0 under reduce motion).
    qreal lift() const;
    // The shape that casts the card shadow (in the card's coordinates) and the shadow's layers now.
    QRectF shadowShape() const;
    QList<ShadowLayer> shadowLayers() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHovering(bool hovering);

    QString m_iconName;
    AdaptiveColor m_iconBgColor;
    AdaptiveColor m_iconColor;
    QString m_subtitle;
    bool m_hovering = false;
    MotionValue* m_hover;
    FocusRing* m_focusRing = new FocusRing(this);
};

// One project in the dashboard's list: folder tile, name with its group chip, path and last-snapshot line, the
// published and backed-up marks and the status pill. It enters with the staggered entry of its position.
class RecentProjectRow : public QAbstractButton {
    Q_OBJECT
public:
    RecentProjectRow(const AppContext& context, const Project& project, int index, QWidget* parent = nullptr);

    const Project& project() const { return m_project; }
    // The group chip's text; empty when the row shows none.
    QString groupChip() const;
    // "~/path · Not kelved yet".
    QString detailLine() const;
    QString pillText() const;
    bool pillIsNew() const { return !m_project.lastKelvedAt.has_value(); }
    // The pill counts the folder's unsaved files instead of saying all is kelved.
    bool pillShowsChanges() const;
    // The marks before the pill, in order: "globe", "checkmark.icloud".
    QStringList marks() const;
    bool isHovering() const { return m_hovering; }
    StaggeredEntry* entry() const { return m_entry; }
    QRectF shadowShape() const;
    QList<ShadowLayer> shadowLayers() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void entryChanged();

    AppContext m_context;
    Project m_project;
    bool m_hovering = false;
    MotionValue* m_hover;
    FocusRing* m_focusRing = new FocusRing(this);
    StaggeredEntry* m_entry;
};

// Return or Enter: the keys that press a focused painted control, as Space does.
bool isActivationKey(const QKeyEvent* event);
