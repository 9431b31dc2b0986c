#pragma once
#include "design/RoundedBanner.h"
#include "design/TransitionBox.h"

#include <QPointer>

class AppSettings;
class HintState;
class QLabel;
class StyledButton;
class TermText;
class TokenLabel;

// The amber banner under the project header while the folder has changes not kelved yet: the title at the
// naming level, the number of changed files and "What changed?"; a line offering to hide the files tools made
// (when some changed files look tool-made and hiding is offered); and, until dismissed for good, a nudge to
// kelve once five or more files changed. Its buttons only emit; dismissing the nudge saves the setting.
class ChangesBannerView : public RoundedBanner {
    Q_OBJECT
public:
    ChangesBannerView(AppSettings* settings, HintState* hints, QWidget* parent = nullptr);

    // `canTidyUp`: the "Hide them for me" offer is bound.
    void setCounts(int fileCount, int ignorableCount, bool canTidyUp);
    int fileCount() const { return m_fileCount; }

    QString titleText() const;
    QString countText() const;
    // The tool-made files line, empty while it is not shown.
    QString toolMadeText() const;
    bool isNudgeShown() const;

Q_SIGNALS:
    void whatChangedClicked();
    void tidyUpClicked();

private:
    void refresh();
    void dismissNudge();

    QPointer<AppSettings> m_settings;
    int m_fileCount = 0;
    int m_ignorableCount = 0;
    bool m_canTidyUp = false;
    TokenLabel* m_title;
    TokenLabel* m_count;
    TransitionBox* m_toolMade;
    TokenLabel* m_toolMadeText;
    TransitionBox* m_nudge;
    StyledButton* m_whatChanged;
    TermText* m_whatChangedText;
};
