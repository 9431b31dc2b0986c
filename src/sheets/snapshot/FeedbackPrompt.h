#pragma once
#include <QPointer>
#include <QWidget>

class AppSettings;
class QAbstractButton;

// The card that asks, once, after the user's fourth snapshot, how the application is working, and offers to
// write to its makers. It shows itself exactly while the count of snapshots is 4 and the prompt has not been
// answered, following the settings as they change; either answer is saved at once.
class FeedbackPrompt : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackPrompt(AppSettings* settings, QWidget* parent = nullptr);

    static const QString mailSubject;
    static bool isDue(const AppSettings& settings);

    // "Send Feedback": answered and saved, then a new mail message to the makers.
    void sendFeedback();
    // "Maybe later": answered and saved.
    void dismiss();

private:
    void follow();

    QPointer<AppSettings> m_settings;
};
