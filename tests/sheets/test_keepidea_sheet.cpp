#include "support/WidgetTestMain.h"
#include "WorkFixture.h"
#include "design/StyledButton.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "sheets/branches/KeepIdeaSheet.h"
#include "support/Waits.h"
#include "design/TokenLabel.h"

#include <QtTest>

using namespace WorkTest;

namespace {

// main and the idea "idea/new-home-page"; with `conflicting` both change the same line.
void makeIdea(ProjectRepo& repo, bool conflicting)
{
    repo.write(QStringLiteral("notes.txt"), "first notes\n");
    repo.write(QStringLiteral("old.txt"), "old\n");
    repo.write(QStringLiteral("conflict.txt"), "shared line\n");
    repo.commit(QStringLiteral("First version"));
    repo.switchToNew(QStringLiteral("idea/new-home-page"));
    if (conflicting)
        repo.commitFile(QStringLiteral("conflict.txt"), "the idea's line\n", QStringLiteral("Idea's line"));
    repo.commitFile(QStringLiteral("idea.txt"), "idea\n", QStringLiteral("Idea"));
    if (conflicting) {
        repo.switchTo(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("conflict.txt"), "main's line\n", QStringLiteral("Main's line"));
        repo.switchTo(QStringLiteral("idea/new-home-page"));
    }
}

} // namespace

class TestKeepIdeaSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        m_settings = std::make_unique<AppSettings>();
    }

    // The sheet shows the idea's name and the put-aside notice from what the watcher shows.
    void showsWhatTheWatcherShows()
    {
        ProjectRepo repo;
        makeIdea(repo, false);
        Shared shared(repo);
        KeepIdeaSheet sheet(shared.context(m_settings.get(), nullptr), shared.project);
        QCOMPARE(sheet.size(), QSize(460, 400));
        QCOMPARE(child<TokenLabel>(&sheet, "ideaName")->text(), QStringLiteral("New Home Page"));
        QVERIFY(child<QWidget>(&sheet, "unsavedNotice")->isHidden());
        QCOMPARE(child<StyledButton>(&sheet, "keepButton")->property("gitTerm").toString(),
                 QStringLiteral("git checkout main && git merge"));
        repo.write(QStringLiteral("notes.txt"), "edited\n");
        shared.refresh();
        QVERIFY(!child<QWidget>(&sheet, "unsavedNotice")->isHidden());
    }

    // A keep that merges closes the sheet with the work back in place on main.
    void keeping()
    {
        ProjectRepo repo;
        makeIdea(repo, false);
        Shared shared(repo);
        repo.writeWork(typicalWork());
        shared.refresh();
        QPointer sheet = new KeepIdeaSheet(shared.context(m_settings.get(), nullptr), shared.project);
        sheet->show();
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(sheet->isLoading());
        QVERIFY(isButtonBusy(child<StyledButton>(sheet, "keepButton")));
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        shared.settle();
        QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
        QCOMPARE(repo.subject(), QStringLiteral("Keep idea: new-home-page"));
        QCOMPARE(repo.missingFromFolder(typicalWork()), std::nullopt);
        QVERIFY(repo.stashHashes().isEmpty());
    }

    // A conflict keeps the sheet open with its sentence and the way back, which returns to the idea with the work.
    void conflictAndGoingBack()
    {
        ProjectRepo repo;
        makeIdea(repo, true);
        Shared shared(repo);
        repo.writeWork(typicalWork());
        shared.refresh();
        QPointer sheet = new KeepIdeaSheet(shared.context(m_settings.get(), nullptr), shared.project);
        sheet->show();
        auto* abort = child<StyledButton>(sheet, "abortButton");
        QVERIFY(child<QWidget>(sheet, "errorBlock")->isHidden());
        child<StyledButton>(sheet, "keepButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), TestSupport::gitWaitMs);
        QVERIFY(sheet->isMergeConflict());
        QCOMPARE(child<TokenLabel>(sheet, "errorText")->text(),
                 KeepIdea::conflictSentence + u' ' + KeepIdea::workAsideDuringConflictSentence);
        QVERIFY(!abort->isHidden());
        // The folder is on main with the conflict's changes: the idea keeps its name, nothing is said to be put
        // aside, and the sheet is as tall as what it says.
        QTRY_VERIFY_WITH_TIMEOUT(!shared.watcher->isPaused(), TestSupport::gitWaitMs);
        shared.refresh();
        QCOMPARE(shared.watcher->currentBranch(), QStringLiteral("main"));
        QVERIFY(!shared.watcher->currentStatus().changedFiles.isEmpty());
        QCOMPARE(child<TokenLabel>(sheet, "ideaName")->text(), QStringLiteral("New Home Page"));
        QVERIFY(child<QWidget>(sheet, "unsavedNotice")->isHidden());
        for (const char* part : {"ideaBox", "errorText", "abortButton", "keepButton"})
            QVERIFY2(sheet->rect().contains(child<QWidget>(sheet, part)->geometry().translated(
                         child<QWidget>(sheet, part)->parentWidget()->mapTo(sheet, QPoint()))),
                     part);
        QVERIFY(child<TokenLabel>(sheet, "errorText")->height()
                >= child<TokenLabel>(sheet, "errorText")->heightForWidth(child<TokenLabel>(sheet, "errorText")->width()));
        // While the merge waits, only aborting (or resolving) it goes on.
        QVERIFY(!child<StyledButton>(sheet, "keepButton")->isEnabled());
        QCOMPARE(repo.stashHashes().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!shared.watcher->isPaused(), TestSupport::gitWaitMs);

        // Another program holds the index: the abort fails, and the sheet stays and says so.
        repo.write(QStringLiteral(".git/index.lock"), {});
        abort->click();
        QTRY_COMPARE_WITH_TIMEOUT(child<TokenLabel>(sheet, "errorText")->text(), KeepIdea::abortFailedSentence,
                                  TestSupport::gitWaitMs);
        QVERIFY(!sheet.isNull());
        QVERIFY(repo.mergeInProgress());
        QVERIFY(!abort->isHidden());
        QVERIFY(!child<StyledButton>(sheet, "keepButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!shared.watcher->isPaused(), TestSupport::gitWaitMs);

        repo.remove(QStringLiteral(".git/index.lock"));
        abort->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        shared.settle();
        QCOMPARE(repo.currentBranch(), QStringLiteral("idea/new-home-page"));
        QVERIFY(!repo.mergeInProgress());
        QCOMPARE(repo.missingFromFolder(typicalWork()), std::nullopt);
        QVERIFY(repo.stashHashes().isEmpty());
    }

    // git stopped while switching back to the idea after the merge is undone: the sheet stays and says that the
    // project is on main, with the work paused, and offers no keep from there.
    void goingBackStoppedMidSwitch()
    {
        ProjectRepo repo;
        makeIdea(repo, true);
        Shared shared(repo);
        repo.writeWork(typicalWork());
        shared.refresh();
        QPointer sheet = new KeepIdeaSheet(shared.context(m_settings.get(), nullptr), shared.project);
        sheet->show();
        child<StyledButton>(sheet, "keepButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), TestSupport::gitWaitMs);
        QVERIFY(sheet->isMergeConflict());
        QTRY_VERIFY_WITH_TIMEOUT(!shared.watcher->isPaused(), TestSupport::gitWaitMs);

        repo.killGitAt(" switch .*idea/new-home-page");
        child<StyledButton>(sheet, "abortButton")->click();
        const QString told = KeepIdea::notBackOnIdeaSentence.arg(QStringLiteral("New Home Page")) + u' '
            + KeepIdea::workPausedSentence;
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull() || child<TokenLabel>(sheet, "errorText")->text() == told,
                                 TestSupport::gitWaitMs);
        QVERIFY2(!sheet.isNull(), "the sheet closed as if the way back had gone well");
        QCOMPARE(child<TokenLabel>(sheet, "errorText")->text(), told);
        QVERIFY(child<StyledButton>(sheet, "abortButton")->isHidden());
        QVERIFY(!child<StyledButton>(sheet, "keepButton")->isEnabled());
        shared.settle();
        QVERIFY(!repo.mergeInProgress());
        QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
        QCOMPARE(repo.stashHashes().size(), 1);
        QCOMPARE(repo.missingFromStash(repo.stashHashes().first(), typicalWork()), std::nullopt);
        delete sheet;
    }

    // A failure before the merge shows "Couldn’t keep that idea. …" with the work back on the idea, no way back.
    void failureBeforeMerging()
    {
        ProjectRepo repo;
        makeIdea(repo, false);
        // The person's own setting: git ignores the folder's.
        repo.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("merge.verifySignatures"),
                  QStringLiteral("true")});
        const auto ownSetting = qScopeGuard([&repo] {
            repo.run({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset"),
                      QStringLiteral("merge.verifySignatures")});
        });
        Shared shared(repo);
        repo.writeWork(typicalWork());
        KeepIdeaSheet sheet(shared.context(m_settings.get(), nullptr), shared.project);
        sheet.show();
        child<StyledButton>(&sheet, "keepButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isLoading(), TestSupport::gitWaitMs);
        shared.settle();
        QVERIFY(sheet.errorMessage()->startsWith(QString::fromUtf16(u"Couldn’t keep that idea. ")));
        QVERIFY(child<StyledButton>(&sheet, "abortButton")->isHidden());
        QCOMPARE(repo.currentBranch(), QStringLiteral("idea/new-home-page"));
        QCOMPARE(repo.missingFromFolder(typicalWork()), std::nullopt);
    }

private:
    std::unique_ptr<AppSettings> m_settings;
};

VK_WIDGET_TEST_MAIN(TestKeepIdeaSheet)
#include "test_keepidea_sheet.moc"
