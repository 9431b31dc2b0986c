#pragma once
#include "design/AppContext.h"
#include "design/DiffBody.h"
#include "design/DiffContentView.h"
#include "git/GitRecords.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/KelveReminderService.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "support/FakeHttpServer.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

Q_DECLARE_METATYPE(DiffBody::State)

// An Anthropic reply carrying `text`.
inline FakeHttpServer::Reply aiReply(const QString& text)
{
    const QJsonObject content{{"type", "text"}, {"text", text}};
    return FakeHttpServer::json(200, QJsonDocument(QJsonObject{{"content", QJsonArray{content}}}).toJson());
}

// The user text of a recorded Anthropic request.
inline QString sentPrompt(const FakeHttpServer::Request& request)
{
    return request.json().value("messages").toArray().at(0).toObject().value("content").toString();
}

// A timeline entry for `hash` of `repo`, with its parents and subject as git has them.
inline CommitEntry entryFor(const GitFixture& repo, const QString& hash, int filesChanged = 0)
{
    CommitEntry entry;
    entry.fullHash = repo.git({"rev-parse", hash}).trimmed();
    entry.id = entry.fullHash.left(7);
    entry.message = repo.git({"log", "-1", "--format=%s", hash}).trimmed();
    entry.authorName = repo.git({"log", "-1", "--format=%an", hash}).trimmed();
    entry.date = QDateTime::fromString(repo.git({"log", "-1", "--format=%cI", hash}).trimmed(), Qt::ISODate);
    entry.parentHashes = repo.git({"log", "-1", "--format=%P", hash}).split(u' ', Qt::SkipEmptyParts);
    for (QString& parent : entry.parentHashes)
        parent = parent.trimmed();
    entry.filesChanged = filesChanged;
    return entry;
}

// Shows a sheet and waits until its body leaves the loading state.
template <typename Sheet>
bool showAndLoad(Sheet* sheet)
{
    sheet->show();
    return QTest::qWaitFor([&] { return sheet->body()->state() != DiffBody::State::loading; }, 20000);
}

// The texts of the lines a diff body holds.
inline QStringList lineTexts(const DiffBody* body)
{
    QStringList texts;
    for (const DiffLine& line : body->diff()->model()->lines())
        texts << line.text;
    return texts;
}

// The project "Site" of the fixture's folder as the only one in the store, watched by the context's watcher
// (its polls an hour apart) once the first load has ended.
inline Project watchedProject(const AppContext& context, const GitFixture& repo)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Site");
    project.path = repo.path();
    context.projectStore->setProjects({project});
    context.folderWatcher->setIntervals(std::chrono::hours(1), std::chrono::hours(1));
    context.folderWatcher->startWatching(repo.path());
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!context.folderWatcher->isLoading(), TestSupport::gitWaitMs); }();
    return project;
}

// The summaries of this process's notifications about the project `name`, once every notification posted
// before has reached the server: they are sent one after another, so a marker posted last is waited for.
inline QStringList noticesFor(const QString& name)
{
    const QString marker = name + QStringLiteral("-marker");
    KelveReminderService::notifyBackupFailed(marker, QUuid::createUuid());
    const auto about = [](const QJsonObject& n, const QString& text) {
        return n.value("summary").toString().contains(text) || n.value("body").toString().contains(text);
    };
    const bool arrived = QTest::qWaitFor([&] {
        const QList<QJsonObject> all = TestEnv::notifications();
        return std::any_of(all.begin(), all.end(), [&](const QJsonObject& n) { return about(n, marker); });
    }, 10000);
    if (!arrived)
        return {QStringLiteral("<the marker never arrived>")};
    QStringList summaries;
    for (const QJsonObject& n : TestEnv::notifications()) {
        if (about(n, marker))
            break;
        if (about(n, name))
            summaries << n.value("summary").toString();
    }
    return summaries;
}
