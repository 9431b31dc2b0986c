#pragma once
// The small projects of a busy dashboard, each a real repository.
#include "support/GitFixture.h"

#include <memory>

namespace Bench {

// A repository of `files` one-line files in one snapshot, `edited` of them changed since.
inline std::unique_ptr<GitFixture> editedProject(int files, int edited)
{
    auto repo = std::make_unique<GitFixture>();
    repo->sh(QStringLiteral("for i in $(seq 1 %1); do echo $i > f$i.txt; done; git add -A; "
                            "git commit -qm first; for i in $(seq 1 %2); do echo x >> f$i.txt; done")
                 .arg(files)
                 .arg(edited));
    return repo;
}

} // namespace Bench
