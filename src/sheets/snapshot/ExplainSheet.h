#pragma once
#include "design/AppContext.h"
#include "design/ErrorLine.h"
#include "design/SheetFrame.h"
#include "git/GitRecords.h"

class QAbstractButton;

// One snapshot explained in plain words by the user's AI provider. Only reads.
class ExplainSheet : public SheetFrame {
    Q_OBJECT
public:
    enum class State { loading, failed, explained };

    ExplainSheet(const AppContext& context, CommitEntry commit, QString folder, QWidget* parent = nullptr);

    State state() const { return m_state; }
    QString shownText() const;
    QString titleText() const;

    static QString systemPrompt();
    // The user text sent for a snapshot by `author` with subject `message` and change text `changes`.
    static QString userPrompt(const QString& author, const QString& message, const QString& changes);

    void showExplanation(const QString& text);
    void showFailure(const QString& sentence);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void explain();

    AppContext m_context;
    CommitEntry m_commit;
    QString m_folder;
    bool m_started = false;
    State m_state = State::loading;
    QLabel* m_title;
    QWidget* m_loading;
    ErrorLine* m_error;
    QLabel* m_explanation;
};
