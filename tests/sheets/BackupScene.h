#pragma once
// A cloud copy on the HTTPS git server, a teammate's folder and the person's own clone, and the backup sheet's
// three sections over them: shared by the tests of getting the cloud's snapshots and settling copies that went apart.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "monitoring/WatcherPause.h"
#include "platform/Endpoints.h"
#include "projects/Term.h"
#include "git/GitError.h"
#include "git/GitSync.h"
#include "sheets/cloud/BackupSheet.h"
#include "sheets/cloud/BackupSync.h"
#include "support/ProgramScript.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/TokenLabel.h"

#include <QVBoxLayout>

namespace BackupScene {

inline QString hostWithPort(TestEnv::Host host)
{
    return TestEnv::hostName(host) + QLatin1Char(':') + QString::number(TestEnv::httpsPort());
}

// The process's own test set-up, with the web hosts at the HTTPS git server.
inline void setUpProcess()
{
    TestEnv::isolateProcess();
    Endpoints::set(QStringLiteral("githubWebHost"), hostWithPort(TestEnv::Host::GitHub));
    Endpoints::set(QStringLiteral("bitbucketWebHost"), hostWithPort(TestEnv::Host::Bitbucket));
}

// A cloud copy on the server, a teammate's folder that pushes to it and the person's own clone, watched as the
// project "Site".
struct Scene {
    QString name = TestEnv::uniqueName(QStringLiteral("sync"));
    QString url = TestEnv::createHttpsRepo(name);
    GitFixture theirs;
    GitFixture mine{false};
    AppObjects objects;
    Project project;

    Scene()
    {
        theirs.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("First"));
        pushTheirs();
        mine.cloneFrom(url);
        objects.context().settings->setGithubToken(TestEnv::gitToken());
        project = watchedProject(objects.context(), mine);
        project.remoteURL = url;
        project.isSynced = true;
        objects.context().projectStore->setProjects({project});
    }

    void pushTheirs()
    {
        const TestEnv::ProcessResult pushed =
            theirs.run(TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), url, QStringLiteral("HEAD:refs/heads/main")});
        QVERIFY2(pushed.ok(), pushed.err.constData());
    }
    // Both sides gain a snapshot the other lacks.
    void diverge()
    {
        theirs.commitFile(QStringLiteral("theirs.txt"), "theirs\n", QStringLiteral("Their work"));
        pushTheirs();
        mine.commitFile(QStringLiteral("mine.txt"), "mine\n", QStringLiteral("My work"));
    }
    QString serverHead() const
    {
        return QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), TestEnv::httpsRepoFolder(name),
                                                                             QStringLiteral("rev-parse"), QStringLiteral("main")})
                                     .out)
            .trimmed();
    }
    static inline const QString lateSnapshot = QStringLiteral("A teammate's late snapshot");
    // The server's repository gains a teammate's snapshot on main once, when the next push asks for its branches.
    void landTeammateSnapshotBeforeNextPush()
    {
        QVERIFY(writeProgram(TestEnv::httpsRepoFolder(name) + QStringLiteral("/hooks/vk-request"),
                             "[ \"$2\" = service=git-receive-pack ] && [ ! -e vk-landed ] || exit 0\n"
                             ": > vk-landed\n"
                             "export GIT_DIR=. GIT_AUTHOR_NAME=Teammate GIT_AUTHOR_EMAIL=teammate@example.com\n"
                             "export GIT_COMMITTER_NAME=Teammate GIT_COMMITTER_EMAIL=teammate@example.com\n"
                             "tip=$(git rev-parse refs/heads/main)\n"
                             "late=$(git commit-tree -p \"$tip\" -m \"" + lateSnapshot.toUtf8() + "\" \"$tip^{tree}\")\n"
                             "git update-ref refs/heads/main \"$late\" \"$tip\"\n"));
    }
    QString serverSubject() const
    {
        return QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), TestEnv::httpsRepoFolder(name),
                                                                             QStringLiteral("log"), QStringLiteral("-1"),
                                                                             QStringLiteral("--format=%s"), QStringLiteral("main")})
                                     .out)
            .trimmed();
    }
    void refuseEveryPush()
    {
        QVERIFY(writeProgram(TestEnv::httpsRepoFolder(name) + QStringLiteral("/hooks/pre-receive"),
                             "echo 'main is protected' >&2\nexit 1\n"));
    }
};

// The three sections in one window, as the sheet stacks them.
struct Sections {
    QWidget window;
    BackupStateModel model;
    BackupNewerChanges* newer;
    BackupUpToDate* upToDate;
    BackupDiverged* diverged;

    Sections(const AppContext& context, const Project& project)
    {
        auto* column = new QVBoxLayout(&window);
        newer = new BackupNewerChanges(context, project, &model);
        upToDate = new BackupUpToDate(context, project, &model);
        diverged = new BackupDiverged(context, project, &model);
        column->addWidget(newer);
        column->addWidget(upToDate);
        column->addWidget(diverged);
        window.resize(444, 500);
        window.show();
    }
    const BackupState& state() const { return model.state(); }
    bool waitIdle() const
    {
        return QTest::qWaitFor([this] { return !state().isPulling && !state().isRecovering; }, 60000);
    }
    // Opens the question of `choice` and answers it with the button named `answer`.
    void answer(StyledButton* choice, bool force, const QString& answer)
    {
        QTest::mouseClick(choice, Qt::LeftButton);
        QVERIFY(force ? state().showForceConfirm : state().showResetConfirm);
        Alert* alert = force ? diverged->forceAlert() : diverged->resetAlert();
        QVERIFY(alert);
        QTRY_VERIFY_WITH_TIMEOUT(alert->isVisible(), TestSupport::gitWaitMs);
        QAbstractButton* button = nullptr;
        for (QAbstractButton* b : alert->buttons())
            if (b->text() == answer)
                button = b;
        QVERIFY2(button, qPrintable(answer));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!state().showForceConfirm && !state().showResetConfirm);
    }
};

inline QString rev(const GitFixture& repo, const QString& what)
{
    return repo.git({QStringLiteral("rev-parse"), what}).trimmed();
}

// The commit kept for `side` ("cloud", "local", "changes") of main, or empty; at most one is expected.
inline QString kept(const GitFixture& repo, const QString& side)
{
    const QString refs = repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname)"),
                                   GitService::keptRefPrefix + QStringLiteral("*/") + side + QStringLiteral("/main")})
                             .trimmed();
    return refs.contains(u'\n') ? QStringLiteral("<more than one>") : refs;
}

// Every commit kept for `side`, sorted.
inline QStringList allKept(const GitFixture& repo, const QString& side)
{
    QStringList refs = repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname)"),
                                 GitService::keptRefPrefix + QStringLiteral("*/") + side + QStringLiteral("/main")})
                           .split(u'\n', Qt::SkipEmptyParts);
    refs.sort();
    return refs;
}

} // namespace BackupScene
