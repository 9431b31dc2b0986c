#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "design/TokenLabel.h"
#include "git/GitConflicts.h"
#include "projects/Project.h"

#include <QMap>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;
class ConflictFileRow;
class FolderWatcher;
class QScrollArea;
class StyledButton;

// Finishes a merge that stopped on conflicts: each conflicted file is settled with one of three choices, carried
// out at once; "Done" records the merge, "Never mind" gives it up. The list is read from git each time the sheet
// is built. Finishing and giving up pause the watcher and run to their end when the sheet is closed meanwhile.
class ConflictSheet : public SheetFrame {
    Q_OBJECT
public:
    ConflictSheet(const AppContext& context, const Project& project, QWidget* parent = nullptr);

    const QStringList& conflictFiles() const { return m_conflictFiles; }
    const QMap<QString, ConflictStrategy>& strategies() const { return m_strategies; }
    bool isLoading() const { return m_isLoading; }
    bool isFinishing() const { return m_isFinishing; }
    bool isAborting() const { return m_isAborting; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // Every listed file has a choice, or git lists none while the merge is still unfinished.
    bool canFinish() const;

    // Reads the list afresh; the sheet starts one when it is built.
    QCoro::Task<> loadConflictedFiles();
    void resolveFile(const QString& path, ConflictStrategy strategy);
    void finishResolving();
    void abortResolving();

    // What the work shows.
    void showList(QStringList files, bool mergeUnfinished);
    void recordChoice(const QString& path, ConflictStrategy strategy);
    void setErrorMessage(std::optional<QString> message);
    void setFinishing(bool finishing);
    void setAborting(bool aborting);

    static const QString finishMessage;
    static const QString loadFailedSentence;
    static const QString finishFailedPrefix;
    static const QString abortFailedSentence;
    static QString resolveFailedSentence(const QString& path);

private:
    void buildBody(QVBoxLayout* column);
    static QCoro::Task<> loadTask(QPointer<ConflictSheet> sheet, QString folder);
    static QCoro::Task<> resolveTask(QPointer<ConflictSheet> sheet, QString path, ConflictStrategy strategy,
                                     QString folder);
    static QCoro::Task<> finishTask(QPointer<ConflictSheet> sheet, QPointer<FolderWatcher> watcher, QString folder,
                                    QStringList keptBoth);
    static QCoro::Task<> abortTask(QPointer<ConflictSheet> sheet, QPointer<FolderWatcher> watcher, QString folder);
    // After the merge was recorded or given up: the conflict is over, the watcher reloads, the sheet closes.
    static void closeSettled(QPointer<ConflictSheet> sheet, QPointer<FolderWatcher> watcher);
    void setLoading(bool loading);
    void rebuildRows();
    void refresh();
    void refreshTexts();

    AppContext m_context;
    Project m_project;
    QStringList m_conflictFiles;
    QMap<QString, ConflictStrategy> m_strategies;
    bool m_isLoading = true;
    bool m_isFinishing = false;
    bool m_isAborting = false;
    bool m_mergeUnfinished = false;
    std::optional<QString> m_errorMessage;

    TokenLabel* m_title;
    QWidget* m_loadingBlock;
    QScrollArea* m_list;
    QWidget* m_rowsHost;
    QList<ConflictFileRow*> m_rows;
    QWidget* m_emptyBlock;
    QWidget* m_errorRow;
    TokenLabel* m_errorText;
    QWidget* m_counterRow;
    TokenLabel* m_counter;
    StyledButton* m_neverMind;
    StyledButton* m_done;
};
