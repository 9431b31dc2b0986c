/*
 * Drives GoBackSheet against a real git repository and checks both what the sheet shows and what
 * git holds afterwards. Setup makes two commits and an entry for the first; its context and
 * project go into the sheet. The sheet takes its view of unsaved work from the watcher, so a test
 * writes the work and then calls refresh() before checking. A go-back runs on after the click, so
 * tests wait on isLoading() or on the sheet's deletion before they read the result.
 */
#include "support/WidgetTestMain.h"
#include "WorkFixture.h"
#include "design/StyledButton.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "projects/Term.h"
#include "sheets/snapshot/GoBackSheet.h"
#include "support/Waits.h"
#include "design/HintState.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"

#include <QtTest>

using namespace WorkTest;

// Registers the enum with Qt's meta-type system, by which addColumn and QFETCH store and check the
// level column.
Q_DECLARE_METATYPE(NamingStyle)

namespace {

// A project at its second version, with the first one as the entry to go back to.
struct Setup {
    // Declared before shared and so destroyed after it: the repository outlives the objects built
    // on it.
    ProjectRepo repo;
    QString v1;
    std::unique_ptr<Shared> shared;
    CommitEntry entry;

    // The message is both the first commit's subject and the entry's text, so a test can choose
    // how long the sheet's quoted line is.
    explicit Setup(const QString& message = QStringLiteral("First version"))
    {
        repo.write(QStringLiteral("notes.txt"), "first notes\n");
        repo.write(QStringLiteral("old.txt"), "old\n");
        v1 = repo.commit(message);
        // later.txt exists only in the second commit, so going back has a real difference to undo.
        repo.commitFile(QStringLiteral("later.txt"), "later\n", QStringLiteral("Second version"));
        shared = std::make_unique<Shared>(repo);
        entry.id = v1.left(7);
        entry.fullHash = v1;
        entry.message = message;
        entry.date = QDateTime::currentDateTime();
    }
};

} // namespace

class TestGoBackSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Isolation comes first, so that the settings object is already created inside the
        // isolated environment.
        TestEnv::isolateProcess();
        m_settings = std::make_unique<AppSettings>();
    }
    // Runs before each data row too. wordsAtEachLevel() leaves the shared settings at its row's
    // level, which would otherwise carry over.
    void init()
    {
        m_settings->setNamingStyle(NamingStyle::vimbo);
    }

    void wordsAtEachLevel_data()
    {
        QTest::addColumn<NamingStyle>("level");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("notice");
        QTest::newRow("friendly") << NamingStyle::vimbo << "Go back to this version?" << "Go back to this"
                                  << "Your current changes will be put aside first";
        // This row takes its words from text() itself, so it checks that the sheet uses those
        // terms; the other two rows pin literal words.
        QTest::newRow("both") << NamingStyle::both << text(Term::goBackToThisVersion, NamingStyle::both)
                              << text(Term::goBackToThis, NamingStyle::both)
                              << "Your current changes will be put aside first";
        QTest::newRow("git") << NamingStyle::git << "Revert to this version?" << "Revert to this"
                             << "Your uncommitted changes will be stashed first";
    }
    // The words follow the naming level and say the work is put aside, never kelved.
    void wordsAtEachLevel()
    {
        QFETCH(NamingStyle, level);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, notice);
        Setup setup;
        setup.repo.writeWork(typicalWork());
        setup.shared->refresh();
        HintState hints;
        GoBackSheet sheet(setup.shared->context(m_settings.get(), &hints), setup.shared->project, setup.entry);
        // Set after the sheet was built at the vimbo level, so the words have to change in an
        // existing sheet.
        m_settings->setNamingStyle(level);
        QCOMPARE(child<TokenLabel>(&sheet, "title")->text(), title);
        QCOMPARE(child<StyledButton>(&sheet, "goBackButton")->text(), button);
        QCOMPARE(child<TokenLabel>(&sheet, "boxTitle")->text(), notice);
        const QString detail = child<TokenLabel>(&sheet, "boxText")->text();
        QVERIFY(detail.contains(QStringLiteral("put your unsaved work aside")));
        QVERIFY(!detail.contains(QStringLiteral("kelve")));
        QCOMPARE(sheet.size(), QSize(460, 420));
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);
        // The hint names the short hash; the go-back uses the full one.
        QCOMPARE(child<StyledButton>(&sheet, "goBackButton")->property("gitTerm").toString(),
                 QStringLiteral("git checkout ") + setup.v1.left(7) + QStringLiteral(" -- ."));
    }

    // The box follows the watcher: reassurance on a clean folder, the put-aside notice once it shows work.
    void boxFollowsTheWatcher()
    {
        Setup setup;
        GoBackSheet sheet(setup.shared->context(m_settings.get(), nullptr), setup.shared->project, setup.entry);
        // The pointer is used again after the refresh, so the box has to be recoloured in place,
        // not replaced.
        auto* box = child<TintedBox>(&sheet, "reassuranceBox");
        QCOMPARE(child<TokenLabel>(&sheet, "boxText")->text(),
                 QString::fromUtf16(u"Your timeline is preserved — you can always go forward again."));
        QVERIFY(child<TokenLabel>(&sheet, "boxTitle")->isHidden());
        QCOMPARE(box->fill(), Palette::successSubtle);

        setup.repo.write(QStringLiteral("notes.txt"), "edited\n");
        // Makes the watcher read the edit now; the checks below follow without any waiting.
        setup.shared->refresh();
        QVERIFY(!child<TokenLabel>(&sheet, "boxTitle")->isHidden());
        QCOMPARE(box->fill(), Palette::infoSubtle);
    }

    // A long message stays within two lines, between straight quotes.
    void longMessageInTwoLines()
    {
        // 24 characters repeated 12 times, less the trailing space, give 287 characters, far more
        // than two lines hold.
        Setup setup(QStringLiteral("A very long description ").repeated(12).trimmed());
        GoBackSheet sheet(setup.shared->context(m_settings.get(), nullptr), setup.shared->project, setup.entry);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const QStringList lines = child<TokenLabel>(&sheet, "snapshotMessage")->shownLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.first().startsWith(u'"'));
        // 0x2026 is the ellipsis: a message that is cut ends in it, not in the closing quote.
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    }

    // Return twice starts one go-back; the sheet closes with the work waiting as paused work.
    void goingBack()
    {
        Setup setup;
        setup.repo.writeWork(typicalWork());
        setup.shared->refresh();
        // On the heap, because the sheet is deleted once it closes; the QPointer then turns null,
        // which is what the wait below looks for. The stack sheets in the other tests are not
        // closed while they run.
        QPointer sheet = new GoBackSheet(setup.shared->context(m_settings.get(), nullptr), setup.shared->project,
                                         setup.entry);
        sheet->show();
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(sheet->isLoading());
        QVERIFY(!child<StyledButton>(sheet, "goBackButton")->isEnabled());
        QVERIFY(isButtonBusy(child<StyledButton>(sheet, "goBackButton")));
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        setup.shared->settle();

        QCOMPARE(setup.repo.subject(), QStringLiteral("Restored to version ") + setup.v1.left(7));
        // Two commits from Setup and one made by the go-back: history grows forward and is not
        // rewound.
        QCOMPARE(setup.repo.git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
                 QStringLiteral("3"));
        const QStringList stashes = setup.repo.stashHashes();
        QCOMPARE(stashes.size(), 1);
        // nullopt means that no part of the work is missing from the entry.
        QCOMPARE(setup.repo.missingFromStash(stashes.first(), typicalWork()), std::nullopt);
        QVERIFY(setup.shared->watcher->hasStashedWork());
        QVERIFY(setup.shared->lastKelvedAt());
    }

    // A failed go-back says so, keeps the sheet open and usable; the next press clears the sentence first.
    void failedGoBack()
    {
        Setup setup;
        setup.repo.writeWork(typicalWork());
        // A go-back ends in a commit of its own, which this hook refuses.
        setup.repo.failingHook(QStringLiteral("pre-commit"));
        setup.shared->refresh();
        GoBackSheet sheet(setup.shared->context(m_settings.get(), nullptr), setup.shared->project, setup.entry);
        sheet.show();
        auto* button = child<StyledButton>(&sheet, "goBackButton");
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isLoading(), TestSupport::gitWaitMs);
        QVERIFY(sheet.isVisible());
        const QString sentence = QString::fromUtf16(
            u"Couldn't go back to that version. Don't worry — your changes are still safe and nothing was lost.");
        QCOMPARE(sheet.errorMessage(), sentence);
        QVERIFY(!child<QWidget>(&sheet, "errorLine")->isHidden());
        QCOMPARE(child<TokenLabel>(&sheet, "errorText")->text(), sentence);
        QVERIFY(button->isEnabled());
        QVERIFY(!isButtonBusy(button));
        // The work has to be back in the folder itself, not only in a stash entry.
        QCOMPARE(setup.repo.missingFromFolder(typicalWork()), std::nullopt);

        button->click();
        // Read straight after the click, so the old sentence has to go before the new attempt has
        // any result.
        QCOMPARE(sheet.errorMessage(), std::nullopt);
        QVERIFY(child<QWidget>(&sheet, "errorLine")->isHidden());
        // The hook refuses this attempt too. Its end is awaited so that no go-back is running when
        // the sheet and the setup are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isLoading(), TestSupport::gitWaitMs);
        setup.shared->settle();
    }

    // Cancel closes at once while the go-back runs on to its end.
    void cancelWhileRunning()
    {
        Setup setup;
        setup.repo.writeWork(typicalWork());
        setup.shared->refresh();
        QPointer sheet = new GoBackSheet(setup.shared->context(m_settings.get(), nullptr), setup.shared->project,
                                         setup.entry);
        sheet->show();
        child<StyledButton>(sheet, "goBackButton")->click();
        // Sent while the go-back runs. From here the sheet cannot be asked for its state, so the
        // test follows its deletion and then the watcher.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!setup.shared->watcher->isPaused(), TestSupport::gitWaitMs); // the go-back's last step
        setup.shared->settle();
        QVERIFY(setup.repo.subject().startsWith(QStringLiteral("Restored to version")));
        QCOMPARE(setup.repo.missingFromStash(setup.repo.stashHashes().first(), typicalWork()), std::nullopt);
    }

private:
    // Contexts hold this as a raw pointer, so it has to outlive each test's sheet.
    std::unique_ptr<AppSettings> m_settings;
};

VK_WIDGET_TEST_MAIN(TestGoBackSheet)
#include "test_goback_sheet.moc"
