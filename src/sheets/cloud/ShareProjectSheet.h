#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "projects/Project.h"
#include "services/GitHubService.h"

#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class StyledButton;
class TokenLabel;

// Who has access to the GitHub repository of a project's shared copy: invite a person by user name, take a
// person's access away. Invitations and removals run to their end when the sheet is closed meanwhile.
class ShareProjectSheet : public SheetFrame {
    Q_OBJECT
public:
    ShareProjectSheet(const AppContext& context, const Project& project, QWidget* parent = nullptr);

    const QList<GitHubCollaborator>& collaborators() const { return m_collaborators; }
    bool isLoadingCollaborators() const { return m_isLoading; }
    bool isInviting() const { return m_isInviting; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& successMessage() const { return m_successMessage; }
    // Whether the project's shared copy is a GitHub repository (inviting works only there).
    bool isOnGitHub() const { return m_repository.has_value(); }

    void loadCollaborators();
    void invite();
    // Asks first; the removal starts only after "Remove".
    void confirmRemoval(const QString& login);
    void remove(const QString& login);

    // What the sheet shows: for the gallery and the operations above.
    void showCollaborators(const QList<GitHubCollaborator>& people);
    void showMessages(const std::optional<QString>& success, const std::optional<QString>& error);
    void setInviting(bool inviting);
    void setLoading(bool loading);

private:
    void buildPeopleSection(QVBoxLayout* column);
    static QCoro::Task<> loadTask(QPointer<ShareProjectSheet> sheet, OwnerAndRepo repository, QString token);
    static QCoro::Task<> inviteTask(QPointer<ShareProjectSheet> sheet, OwnerAndRepo repository,
                                    QString login, QString token);
    static QCoro::Task<> removeTask(QPointer<ShareProjectSheet> sheet, OwnerAndRepo repository,
                                    QString login, QString token);
    QString token() const;
    void refresh();
    void rebuildRows();

    AppContext m_context;
    Project m_project;
    std::optional<OwnerAndRepo> m_repository;
    QList<GitHubCollaborator> m_collaborators;
    bool m_isLoading = true;
    bool m_isInviting = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_successMessage;

    QLineEdit* m_name = nullptr;
    StyledButton* m_invite = nullptr;
    QWidget* m_successLine;
    TokenLabel* m_successText;
    QWidget* m_errorLine;
    TokenLabel* m_errorText;
    QWidget* m_people;
    QWidget* m_loadingArea;
    TokenLabel* m_emptyText;
    QScrollArea* m_scroll;
    QVBoxLayout* m_rows;
};
