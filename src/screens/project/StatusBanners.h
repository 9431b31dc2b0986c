#pragma once
#include "design/TintedStrip.h"

#include <QAbstractButton>
#include <QPointer>

class AppSettings;
class FocusRing;
class StyledButton;
class TokenLabel;

// One of the full-width strips that report the open project's state: an icon, the text, a flexible space and
// one button, on the strip's tint. Its button only emits.
class StatusBanner : public TintedStrip {
    Q_OBJECT
public:
    enum class Kind {
        gitError,   // the watcher's sentence and "Try Again"
        conflict,   // files in conflict and the button to sort them out
        pausedWork, // work set aside and "Pick back up"
    };

    StatusBanner(Kind kind, AppSettings* settings, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    // The git error's sentence, shown as it is.
    void setMessage(const QString& message);
    // The texts shown, top to bottom.
    QStringList texts() const;
    StyledButton* button() const { return m_button; }

Q_SIGNALS:
    void actionClicked();

private:
    void refresh();

    Kind m_kind;
    QPointer<AppSettings> m_settings;
    TokenLabel* m_message = nullptr;
    QList<TokenLabel*> m_lines;
    StyledButton* m_button;
};

// "Suggest a change to the team": a plain row that opens the sheet to suggest a change, on the accent tint.
class SuggestChangeRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit SuggestChangeRow(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    // Return and Enter press it, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    FocusRing* m_focusRing;
};
