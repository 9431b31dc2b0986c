#pragma once
#include "git/GitRecords.h"
#include "projects/Project.h"
#include "projects/SettingsChoices.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class Alert;
class QWidget;

// The sidebar's questions before removing a project or a group, and for a project whose folder is gone. Each is
// a window-modal alert with the buttons in order (the cancel button answers Escape), deleted on close.
namespace SidebarDialogs {

Alert* removeProject(const Project& project, QWidget* parent);
// `repository` is "owner/name" of the GitHub copy, empty when the cloud address names none.
Alert* removeFork(const Project& project, const QString& repository, NamingStyle style, QWidget* parent);
Alert* deleteGroup(const ProjectGroup& group, QWidget* parent);
Alert* folderNotFound(const Project& project, QWidget* parent);
// Tells why something could not be done.
Alert* failure(const QString& title, const QString& sentence, QWidget* parent);
// Tells why the folder could not be switched to an Edition.
Alert* editionSwitchFailed(const Edition& edition, const QString& sentence, QWidget* parent);
// Asks before pointing a project at a folder whose own cloud address is another one.
Alert* differentCloudCopy(const Project& project, const QString& folderOrigin, QWidget* parent);

// "owner/name" of the GitHub repository at the project's cloud address, or empty.
QString gitHubRepository(const Project& project);

// Deletes the project's GitHub copy once GitHub confirms that it is a fork owned by the token's account (and,
// when the project records whom it was copied from, that its parent belongs to them). Throws GitHubError or a
// ForkCheckError with the sentence to show; deletes nothing then.
QCoro::Task<> deleteOwnFork(Project project, QString token);

class ForkCheckError : public std::exception {
public:
    explicit ForkCheckError(QString sentence) : m_sentence(std::move(sentence)), m_bytes(m_sentence.toUtf8()) {}
    const QString& sentence() const { return m_sentence; }
    const char* what() const noexcept override { return m_bytes.constData(); }

private:
    QString m_sentence;
    QByteArray m_bytes;
};

// The sentence to show for any failure of deleteOwnFork.
QString failureSentence(const std::exception_ptr& error);

} // namespace SidebarDialogs
