#pragma once
#include "git/GitRecords.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace GitService {

// The main branch and every "release/" branch, by status (in progress, live, archived), then newest tip first.
QCoro::Task<QList<Edition>> listEditions(QString folder);

// Creates "release/<slug>" at `startCommit` (the current commit when absent) with the typed name as its
// description and "in_progress" as its status. Does not switch to it.
QCoro::Task<Edition> startEdition(QString name, std::optional<QString> startCommit, QString folder);

// Switches the folder to an Edition's branch; uncommitted changes come along. Refuses while a merge is unfinished
// and when an ignored file of the person's would be replaced (GitGuards.h). A switch that fails returns the
// folder to where it stood (GitFolderPlace.h) and throws its GitError; when that return can't be made whole, it
// throws GitError::invalidInput(partlySwitchedSentence).
QCoro::Task<> switchEdition(QString branch, QString folder);
extern const QString partlySwitchedSentence;

// The same from git's `config -z --get-regexp` output (outside text: the repository's own configuration).
QMap<QString, QString> parseEditionDescriptions(const QString& output);
QMap<QString, EditionStatus> parseEditionStatuses(const QString& output);

// branch name -> `branch.<name>.description`; empty when git finds none or fails.
QCoro::Task<QMap<QString, QString>> editionDescriptions(QString folder);

// branch name -> `branch.<name>.vimboStatus`; empty when git finds none or fails.
QCoro::Task<QMap<QString, EditionStatus>> editionStatuses(QString folder);

QCoro::Task<> setEditionDescription(QString description, QString branch, QString folder);
QCoro::Task<> setEditionStatus(EditionStatus status, QString branch, QString folder);

// Branch names of origin as the last fetch left them, without "origin/" and "HEAD"; empty when git fails.
QCoro::Task<QStringList> remoteBranches(QString folder);

} // namespace GitService
