/*
 * Builds a repository with one committed page, has it watched, and drives sheets through to a
 * finished snapshot. The constructor fixes the settings first and starts watching last; each
 * kelved() call then adds a file, refreshes the watcher's status and runs a new sheet on it. The
 * destructor deletes the sheets before the objects they use.
 */
#pragma once
// A project watched by the application's own objects, and kelve-it sheets that make a snapshot of it: for the
// tests of what follows a snapshot.
#include "design/AppContext.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "sheets/snapshot/KelveItComposer.h"
#include "sheets/snapshot/KelveItSheet.h"
#include "SheetTestSupport.h"
#include "support/GitFixture.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/HintState.h"

#include <QPointer>
#include <QtTest>

struct SnapshotBench {
    GitFixture repo;
    AppObjects objects;
    // Both references reach into `objects`, so it must stay declared above them.
    AppContext& context = objects.context();
    AppSettings& settings = *context.settings;
    HintState hints;
    Project project;
    // A QPointer turns null once its sheet is gone, so the destructor's delete does no harm then.
    QList<QPointer<KelveItSheet>> sheets;

    SnapshotBench()
    {
        context.hints = &hints;
        [&] { QVERIFY(QCoro::waitFor(settings.whenLoaded(std::chrono::seconds(20)))); }();
        settings.setApiKey(QString());
        settings.setCommitDescriptionMode(CommitDescriptionMode::manual);
        settings.setTotalKelveCount(0);
        settings.setHasSeenKelveTooltip(true);
        settings.setHasSeenFeedbackPrompt(false);
        settings.setNamingStyle(NamingStyle::vimbo);
        settings.setHasSeenGraduationNudge(false);
        settings.setHasSeenGitGraduationNudge(false);
        settings.setTerminologyNudgesDisabled(false);
        settings.setAutoBackupEnabled(false);
        settings.setAutoPublishEnabled(false);
        repo.write(QStringLiteral(".gitignore"), ".vimbokelve.json\n.omc/\n.claude/\n");
        repo.write(QStringLiteral("index.html"), "<h1>hi</h1>\n");
        repo.commit(QStringLiteral("Start"));
        // After the commit, so the first load finds "Start" in the history.
        project = watchedProject(context, repo);
    }
    ~SnapshotBench()
    {
        for (const auto& sheet : sheets)
            delete sheet.data();
        context.folderWatcher->stopWatching();
    }

    // The project as the store has it now, which may differ from `project`; a default one if it
    // was removed.
    Project stored() const { return context.projectStore->project(project.id).value_or(Project{}); }

    // A sheet that has made a snapshot of a new file and now counts down (one step an hour: it waits for "Done").
    QPointer<KelveItSheet> kelved(const Project& sheetProject)
    {
        // The count gives each sheet its own file, page-0.html then page-1.html, so there is
        // something new to snapshot.
        repo.write(QStringLiteral("page-%1.html").arg(sheets.size()), "<p>new</p>\n");
        QCoro::waitFor(context.folderWatcher->refreshStatus());
        QPointer<KelveItSheet> sheet = new KelveItSheet(context, sheetProject, QStringLiteral("Added a new page"));
        sheets << sheet;
        sheet->setCountdownTick(std::chrono::hours(1));
        sheet->show();
        // The macro's bare return wouldn't compile in a function with a result, hence the lambda;
        // a timeout fails the test but the code goes on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(sheet->composer()->isOpeningDone(), TestSupport::gitWaitMs); }();
        sheet->composer()->kelve();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(sheet->isComplete(), TestSupport::gitWaitMs); }();
        return sheet;
    }
    QPointer<KelveItSheet> kelved() { return kelved(project); }
};
