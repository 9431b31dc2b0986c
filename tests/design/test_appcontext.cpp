/*
 * Builds an AppObjects, points its folder watcher at a temporary git repository and checks that
 * the objects in its context work together: what the watcher loads lands in the project cache, and
 * a QUuid sent with an application event arrives as a QUuid. The process is isolated first, and
 * the settings have to finish loading before the watcher starts.
 */
#include "support/WidgetTestMain.h"
#include "design/AppContext.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"

#include <QSignalSpy>
#include <QtTest>

class AppContextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        TestEnv::require("VK_DBUS_ADDRESS");
    }

    // The application's watcher keeps its snapshots in the context's cache, and a project id crosses the bus as
    // a QUuid, also over a queued connection.
    void sharedObjects()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Only"));
        AppObjects objects;
        AppContext& context = objects.context();
        QVERIFY(QCoro::waitFor(context.settings->whenLoaded(std::chrono::seconds(20))));

        context.folderWatcher->setIntervals(std::chrono::hours(1), std::chrono::milliseconds(100));
        context.folderWatcher->startWatching(repo.path());
        QTRY_VERIFY_WITH_TIMEOUT(!context.folderWatcher->isLoading() && !context.folderWatcher->commitLog().isEmpty(),
                                 TestSupport::gitWaitMs);
        // The watcher is stopped before the cache is read, so the entry has to outlive the
        // watching.
        context.folderWatcher->stopWatching();
        QVERIFY(context.projectCache->contains(repo.path()));

        const QUuid id = QUuid::createUuid();
        QVariant received;
        QObject::connect(
            context.events, &AppEvents::navigateToProject, context.events,
            [&](const QVariantMap& details) { received = details.value(AppEvents::projectId); },
            Qt::QueuedConnection);
        Q_EMIT context.events->navigateToProject({{AppEvents::projectId, id}, {AppEvents::action, "kelveIt"}});
        QTRY_VERIFY_WITH_TIMEOUT(received.isValid(), TestSupport::gitWaitMs);
        // QVariant converts a text to a QUuid on request, so comparing values alone would also
        // accept an id that had turned into a QString. The stored type is compared first.
        QCOMPARE(received.userType(), qMetaTypeId<QUuid>());
        QCOMPARE(received.value<QUuid>(), id);
    }
};

VK_WIDGET_TEST_MAIN(AppContextTest)
#include "test_appcontext.moc"
