#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace GitService {

// The repository's filter settings (`config --show-scope -z --includes --get-regexp ^filter\.`), read once per
// folder and again when its configuration file (or the worktree's) changed. A configuration that includes
// other files, or a git folder that is not a plain folder inside the project, is read every time. Lives on the
// GUI thread.
class FilterCache {
public:
    static constexpr int limit = 64; // folders kept

    // The listing of `folder`, from `read` when it is not known for the configuration as it is now.
    static QCoro::Task<QByteArray> listing(QString folder, std::function<QCoro::Task<QByteArray>()> read);
};

} // namespace GitService
