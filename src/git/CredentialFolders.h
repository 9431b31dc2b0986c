#pragma once
#include <QByteArray>
#include <QString>

namespace GitService {

// The folders of the credential step: each run's socket lives in a new folder of this user's that no one else
// can enter, named for the process that made it, so that folders left by a process that is gone can be told
// from those in use.

// A folder of this user's that no one else can enter: $XDG_RUNTIME_DIR when it is such a folder, else "/tmp".
QString credentialBase();

// The mkdtemp() template of a new credential folder of this process:
// "<base>/vimbokelve-credential-<pid>-<start time>-XXXXXX".
QByteArray credentialFolderTemplate();

// Removes the credential folders in the base that this user's processes left behind: real folders (never
// links) of this user named as above whose process is gone (no such process, or one started at another time),
// holding nothing but their socket. Returns how many were removed. Never fails.
int removeStaleCredentialFolders();

} // namespace GitService
