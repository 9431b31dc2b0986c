#pragma once
#include <QWidget>
#include <functional>

class QAbstractButton;
class StyledButton;

// The getting-started card: what the application does in one sentence and five numbered first steps, with a
// close button and "Got it!", both of which run `onDismiss`. The texts are the same at every naming level.
class OnboardingCard : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingCard(std::function<void()> onDismiss, QWidget* parent = nullptr);

    static const QString title;
    static const QString introduction;
    // The five steps, in order.
    static const QStringList steps;

    QAbstractButton* closeButton() const { return m_close; }
    StyledButton* gotItButton() const { return m_gotIt; }

Q_SIGNALS:
    // The card has come on screen.
    void shown();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    std::function<void()> m_onDismiss;
    QAbstractButton* m_close;
    StyledButton* m_gotIt;
};
