#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "projects/Project.h"
#include "services/GitHubService.h"
#include "services/ProjectSummary.h"

#include <optional>

class QVBoxLayout;
class DetailField;
class ErrorLine;
class PlainButton;
class StyledButton;

// What the project's GitHub repository shows in its About box: description, website and topics, read when the
// sheet shows and written back by "Save to GitHub" (only the parts that changed). After a failed read nothing
// can be saved until "Try again" reads the details. A save or a suggestion that started runs to its end when the
// sheet closes meanwhile.
class RepoDetailsSheet : public SheetFrame {
    Q_OBJECT
public:
    RepoDetailsSheet(const AppContext& context, const Project& project, QWidget* parent = nullptr);

    QString editedDescription() const;
    QString editedHomepage() const;
    QString editedTopics() const;
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_isSaving; }
    bool isSaved() const { return m_saved; }
    bool isSuggestingTopics() const { return m_isSuggestingTopics; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    const std::optional<QString>& topicsError() const { return m_topicsError; }
    // The form differs from the details last read or saved.
    bool hasChanges() const;

    // Reads the details from GitHub (when the sheet first shows, and from "Try again").
    void loadDetails();
    void saveDetails();
    void suggestTopics();

    // What the sheet shows once the read ended: the details, or the sentence of a failed read (pictures of the
    // sheet set these without reading).
    void showDetails(const RepoDetails& details);
    void showLoadFailure(const QString& sentence);
    void showNoRepository();
    // The read still running, and the end of a save (pictures of the sheet).
    void showLoading();
    void showSaveResult(const std::optional<QString>& failure);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLoadingRows(QVBoxLayout* column);
    void buildDetailsForm(QVBoxLayout* column);
    static QCoro::Task<> saveTask(QPointer<RepoDetailsSheet> sheet, OwnerAndRepo repository, RepoDetails details,
                                  RepoDetailsChange change, QString token);
    static QCoro::Task<> suggestTask(QPointer<RepoDetailsSheet> sheet, ProjectSummary::Source source);
    std::optional<OwnerAndRepo> repository() const;
    void fieldEdited();
    void refresh();

    AppContext m_context;
    Project m_project;
    bool m_started = false;
    bool m_isLoading = true;
    bool m_isSaving = false;
    bool m_saved = false;
    bool m_isSuggestingTopics = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_loadError;
    std::optional<QString> m_topicsError;
    std::optional<RepoDetails> m_loadedDetails;

    QWidget* m_loadingRow;
    QWidget* m_loadFailedRow;
    ErrorLine* m_loadFailedText;
    QWidget* m_form;
    DetailField* m_description;
    DetailField* m_homepage;
    DetailField* m_topics;
    PlainButton* m_suggest;
    QWidget* m_suggestSpinner;
    ErrorLine* m_topicsErrorLine;
    QWidget* m_savedRow;
    ErrorLine* m_failure;
    StyledButton* m_cancel;
    StyledButton* m_save;
    StyledButton* m_done;
};
