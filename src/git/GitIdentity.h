#pragma once
#include "git/GitRunner.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace GitService {

// Whether git run with `arguments` (without the leading "git") makes a commit or an annotated tag, and so needs
// a name and an e-mail address: a commit, a merge, a pull that may merge, a revert, putting work aside, a tag
// with a message.
bool makesCommitOrTag(const QStringList& arguments);

// The "-c" options that give git the fallback name or address for what it can't find itself (no user.name or
// user.email anywhere, no EMAIL, nothing it can guess), as git itself judges it in `folder` with `environment`.
// Empty when git has both. The runner puts them before every run that makesCommitOrTag(), so no such run stops
// at git's "Please tell me who you are".
QCoro::Task<QStringList> commitIdentityOptions(QString folder, std::optional<Environment> environment = std::nullopt);

// The address used when git has none (the application may set the connected account's no-reply address); an
// empty text restores the default "<login>@localhost".
void setFallbackCommitEmail(const QString& email);
QString fallbackCommitEmail();
// The name used when git has none: the login name.
QString fallbackCommitName();

} // namespace GitService
