#pragma once
#include "design/AppContext.h"
#include "projects/Project.h"
#include "sheets/cloud/BackupState.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

class AppSettings;

// The project description of the backup sheet: an AI-written README that the person may edit and save as
// "README.md" in its own snapshot. Both tasks run to their end when the sheet closes meanwhile; they write the
// record only while it still exists.
namespace BackupReadme {

inline const QString commitMessage = QStringLiteral("Add project description");
inline const QString saveFailurePrefix = QString::fromUtf16(u"Couldn’t save the description. ");

// Whether the sheet offers the description now: an AI key is set, the folder has no README, and the offer was
// neither declined nor saved.
bool shouldOffer(const AppSettings* settings, const Project& project, const BackupState& state);

// "GitHub", "Bitbucket" or "the cloud", from the project's remote address.
QString hostWord(const Project& project);

// Asks the AI for a README from the project's files and newest snapshots. The answer fills readmeContent
// unless it was edited while the request ran; failures end in readmeError.
QCoro::Task<> generate(AppContext context, Project project, QPointer<BackupStateModel> model);

// Writes readmeContent as a new "README.md" (never over a README that appeared meanwhile) and commits that file
// alone. True when the file was written and committed; failures end in readmeError.
QCoro::Task<bool> save(Project project, QPointer<BackupStateModel> model);

} // namespace BackupReadme
