#pragma once
#include "design/GitTermTip.h"
#include "projects/Term.h"

#include <QWidget>
#include <chrono>
#include <optional>

// The chrome around a GitTermTip: a rounded panel with an arrow pointing at the word. Shown by TermText as a
// frameless window that takes no focus; the gallery shows it as a plain child.
class GitTermPopover : public QWidget {
    Q_OBJECT
public:
    GitTermPopover(const QString& git, const QString& hint, QWidget* parent = nullptr);
    GitTermTip* tip() const { return m_tip; }
    // The arrow on the top edge (popover below the word) or the bottom edge (above it).
    void setArrowOnTop(bool onTop);
    bool arrowOnTop() const { return m_arrowOnTop; }
    // Places the popover below `anchor` (global rectangle), or above it when the screen has no room below.
    void showFor(const QRect& anchor);

    static constexpr int arrowHeight = 7;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void updateMargins();

    GitTermTip* m_tip;
    bool m_arrowOnTop = true;
    std::optional<int> m_anchorX; // global x the arrow points at while shown as a window
};
