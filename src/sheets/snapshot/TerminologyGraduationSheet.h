#pragma once
#include "design/SheetFrame.h"
#include "design/TokenLabel.h"
#include "projects/SettingsChoices.h"

#include <QPointer>

class AppEvents;
class AppSettings;
class StyledButton;

// The small sheet that congratulates the user on the snapshots saved so far and offers the next naming level:
// from the friendly words to both, and from both to the git terms. Which of the two nudges it shows follows
// the naming level as it is drawn. Either answer is recorded and saved and closes the sheet; accepting also
// moves the application to the next level and opens the settings screen.
class TerminologyGraduationSheet : public SheetFrame {
    Q_OBJECT
public:
    TerminologyGraduationSheet(AppSettings* settings, AppEvents* events, QWidget* parent = nullptr);

    static constexpr int sheetWidth = 380;
    static constexpr int sheetHeight = 420;
    static constexpr int settingsDelayMs = 300;
    static const QString subtitle;

    static QString titleText(qint64 totalKelveCount);
    // The explainer and the name of the next level for the nudge shown at `level`.
    static QString explainerText(NamingStyle level);
    static QString nextLevelName(NamingStyle level);
    static QString showMeText(NamingStyle level);

    // "Show me": the next level, the nudge's answer saved, the sheet closed, the settings screen opened.
    void acceptNudge();
    // "Not yet": the nudge's answer saved, the sheet closed.
    void declineNudge();
    // Records the answer to the nudge of the level now on display and saves the settings.
    void markSeen();

    void reject() override; // the cancel action: "Not yet"

private:
    void refresh();
    // Sets the seen flag of the first or the second nudge and saves the settings.
    void recordAnswer(bool firstNudge);

    QPointer<AppSettings> m_settings;
    QPointer<AppEvents> m_events;
    TokenLabel* m_title;
    TokenLabel* m_explainer;
    StyledButton* m_showMe;
};
