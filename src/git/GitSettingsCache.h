#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace GitService {

// The settings listing of a folder's repository, read once and again when one of the files it comes from changed
// (the repository's configuration, the worktree's, the person's own and the system's). A git folder that is not a
// plain folder inside the project is read every time. Lives on the GUI thread.
class SettingsCache {
public:
    static constexpr int limit = 64; // folders kept

    // The listing of `folder`, from `read` when it is not known for the configuration as it is now.
    static QCoro::Task<QByteArray> listing(QString folder, std::function<QCoro::Task<QByteArray>()> read);
};

} // namespace GitService
