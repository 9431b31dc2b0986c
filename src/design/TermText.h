#pragma once
#include "design/GitTermPopover.h"
#include "design/Palette.h"
#include "projects/Term.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

class AppSettings;

// One interface term at the user's naming level. At the friendly level, where the git text differs, the word is
// underlined with dots and resting the pointer on it for `hoverDelay` opens a popover with the git term.
// Font and colour come from the surrounding widget (the palette's window text) unless a colour is set.
class TermText : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds hoverDelay{450};

    TermText(Term term, AppSettings* settings, QWidget* parent = nullptr);
    ~TermText() override;

    Term term() const { return m_term; }
    void setTerm(Term term);
    void setTextColor(std::optional<AdaptiveColor> color);

    // The whole text shown, and its two parts at the middle level (the second is drawn at opacity 0.55).
    QString shownText() const { return m_main + m_dimmed; }
    QString mainText() const { return m_main; }
    QString dimmedText() const { return m_dimmed; }
    // Underline and popover are active.
    bool revealsGitTerm() const { return m_reveals; }
    bool isWaitingToReveal() const { return m_hoverTimer.isActive(); }
    GitTermPopover* popover() const { return m_popover; } // null while closed

    // Replaces the delay for tests.
    void setHoverDelay(std::chrono::milliseconds delay) { m_hoverTimer.setInterval(delay); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void refresh();
    void openPopover();
    void closePopover();

    Term m_term;
    QPointer<AppSettings> m_settings;
    std::optional<AdaptiveColor> m_color;
    QString m_main;
    QString m_dimmed;
    bool m_reveals = false;
    QTimer m_hoverTimer;
    QPointer<GitTermPopover> m_popover;
};
