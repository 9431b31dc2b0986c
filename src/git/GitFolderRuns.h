#pragma once
#include <QString>
#include <memory>

namespace ChildProcess {
class StopHandle;
}

namespace GitService {

// Holds a git run in `folder` for as long as it lives: counted, and stoppable with stopRunsIn().
class FolderRun {
public:
    FolderRun(QString folder, std::shared_ptr<ChildProcess::StopHandle> stop);
    ~FolderRun();
    FolderRun(const FolderRun&) = delete;
    FolderRun& operator=(const FolderRun&) = delete;

private:
    QString m_folder;
    std::shared_ptr<ChildProcess::StopHandle> m_stop;
};

// Git runs of this program now in `folder`.
int runsInFolder(const QString& folder);

// Stops every git run of this program in `folder` (and everything each started); they fail with
// GitError::killed. A run that starts afterwards is not affected.
void stopRunsIn(const QString& folder);

// Removes the temporary files that a git which failed or was stopped leaves in the repository of `folder`
// (objects/pack/tmp_*, objects/??/tmp_obj_*, objects/tmp_objdir-*), unless a git run of this program is still
// in that folder. Nothing else is touched.
void removeGitLeftovers(const QString& folder);

} // namespace GitService
