/*
 * Checks how the git records turn raw values into text and back: commit messages into kinds,
 * statuses into fingerprints, branch names and dates into labels. A slot with a partner ending in
 * _data runs once per row of that table and fetches its columns by name and type; the other slots
 * run once. The default locale is state shared by the whole process, so a slot that needs another
 * one sets it before calling the code under test.
 */
#include "git/GitRecords.h"

#include <QtTest>

// Lets the enum travel through the test table, which stores its cells by metatype between
// addColumn and QFETCH.
Q_DECLARE_METATYPE(CommitType::Kind)

class TestRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each slot and again before each table row, so a locale set by displayNames or
    // dateLabels can't leak into the next one.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void commitTypes_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<CommitType::Kind>("kind");
        QTest::addColumn<QString>("name");
        using K = CommitType::Kind;
        QTest::newRow("started") << "Started exploring: dark mode" << K::IdeaStarted << "dark mode";
        // The prefix alone, with its trailing space, is enough for the kind; the name is then
        // empty.
        QTest::newRow("started, empty name") << "Started exploring: " << K::IdeaStarted << "";
        QTest::newRow("started, lower case") << "started exploring: x" << K::Regular << "";
        // The name is the exact rest of the message, not trimmed.
        QTest::newRow("kept, name keeps its space") << "Keep idea: menu " << K::IdeaKept << "menu ";
        QTest::newRow("kept after a space") << " Keep idea: menu" << K::Regular << "";
        QTest::newRow("auto-saved") << "Auto-saved before going back" << K::AutoSave << "";
        QTest::newRow("paused") << "Paused your work to try an idea" << K::AutoSave << "";
        QTest::newRow("short of the prefix") << "Auto-saved" << K::Regular << "";
        QTest::newRow("regular") << "Fixed the header" << K::Regular << "";
    }

    void commitTypes()
    {
        QFETCH(QString, message);
        QFETCH(CommitType::Kind, kind);
        QFETCH(QString, name);
        CommitEntry entry;
        entry.message = message;
        const CommitType type = entry.commitType();
        QCOMPARE(type.kind, kind);
        QCOMPARE(type.name, name);
    }

    void fingerprints()
    {
        RepoStatus status;
        QCOMPARE(status.fingerprint(), QString());
        status.changedFiles = {{QStringLiteral("a.txt"), FileChangeType::Modified},
                               {QStringLiteral("b/c.png"), FileChangeType::Untracked}};
        // Each file gives "name:type", joined by "|" in list order with none at the end.
        QCOMPARE(status.fingerprint(), QStringLiteral("a.txt:modified|b/c.png:untracked"));
        RepoStatus swapped;
        swapped.changedFiles = {status.changedFiles[1], status.changedFiles[0]};
        // Order counts: the same two files swapped start with "b/c.png:untracked", so the text
        // differs.
        QVERIFY(swapped.fingerprint() != status.fingerprint());
        // Records built apart compare equal: a path is its own identity.
        RepoStatus again;
        again.changedFiles = {FileChange{}, FileChange{}};
        again.changedFiles[0].name = QStringLiteral("a.txt");
        again.changedFiles[1].name = QStringLiteral("b/c.png");
        // Only the second file's type is set. The first keeps its default, which has to be
        // Modified for the fingerprints below to match.
        again.changedFiles[1].changeType = FileChangeType::Untracked;
        QCOMPARE(again.changedFiles[0].id(), status.changedFiles[0].id());
        QCOMPARE(again, status);
        QCOMPARE(again.fingerprint(), status.fingerprint());
    }

    void rawValues()
    {
        for (auto type : {FileChangeType::Added, FileChangeType::Modified, FileChangeType::Deleted,
                          FileChangeType::Renamed, FileChangeType::Untracked})
            QVERIFY(fileChangeTypeFromString(toString(type)) == type);
        // The round trip above would pass with any consistent spelling; this pins the actual text.
        QCOMPARE(toString(FileChangeType::Renamed), QStringLiteral("renamed"));
        QVERIFY(!fileChangeTypeFromString(QStringLiteral("Modified")));
        // QTest would print these with the records' own toString(), so they are compared plainly.
        QVERIFY(allEditionStatuses()
                == (QList<EditionStatus>{EditionStatus::InProgress, EditionStatus::Live, EditionStatus::Archived}));
        QCOMPARE(toString(EditionStatus::InProgress), QStringLiteral("in_progress"));
        QVERIFY(editionStatusFromString(QStringLiteral("archived")) == EditionStatus::Archived);
        QVERIFY(!editionStatusFromString(QStringLiteral("inProgress")));
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("display");
        // What stands before the first slash goes, "-" and "_" become spaces, and each word gets a
        // capital.
        QTest::newRow("idea") << "idea/new-home_page" << "en_US" << "New Home Page";
        QTest::newRow("main") << "main" << "en_US" << "Main";
        QTest::newRow("capitals lowered") << "idea/README-fix" << "en_US" << "Readme Fix";
        // Only the first slash cuts: "a/b" is left, and the slash in it starts a new word.
        QTest::newRow("further slashes") << "feature/a/b" << "en_US" << "A/B";
        QTest::newRow("ends in slash") << "idea/" << "en_US" << "";
        QTest::newRow("underscore") << "my_branch" << "en_US" << "My Branch";
        QTest::newRow("apostrophe") << "idea/don't-stop" << "en_US" << "Don't Stop";
        QTest::newRow("accents") << QStringLiteral("idea/\u00E9t\u00C9") << "fr_FR" << QStringLiteral("\u00C9t\u00E9");
        // Turkish capitalises "i" to a dotted capital, so the casing has to follow the default
        // locale.
        QTest::newRow("turkish dotted i") << "idea/istanbul" << "tr_TR" << QStringLiteral("\u0130stanbul");
    }

    void displayNames()
    {
        QFETCH(QString, branch);
        QFETCH(QString, locale);
        QFETCH(QString, display);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(branchDisplayName(branch), display);
    }

    void bylines()
    {
        TeammateCopy copy;
        QCOMPARE(copy.byline(), QString());
        copy.authorName = QStringLiteral("Ana");
        QCOMPARE(copy.byline(), QStringLiteral("by Ana"));
    }

    void dateLabels_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shortLabel");
        // "now" is Thursday 12 March 2026, 10:00 local time.
        auto at = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
        QTest::newRow("today, later than now") << "en_US" << at(2026, 3, 12, 22, 30) << "Today, 10:30 PM" << "Today";
        QTest::newRow("today, morning") << "en_US" << at(2026, 3, 12, 0, 5) << "Today, 12:05 AM" << "Today";
        // Days are counted by calendar date: this is 24 hours 55 minutes before now and still
        // yesterday.
        QTest::newRow("yesterday") << "en_US" << at(2026, 3, 11, 9, 5) << "Yesterday, 9:05 AM" << "Yesterday";
        QTest::newRow("this week") << "en_US" << at(2026, 3, 9, 14, 0) << "Monday, 2:00 PM" << "Monday";
        QTest::newRow("later this week") << "en_US" << at(2026, 3, 14, 8, 0) << "Saturday, 8:00 AM" << "Saturday";
        QTest::newRow("Sunday starts the US week") << "en_US" << at(2026, 3, 8, 8, 0) << "Sunday, 8:00 AM" << "Sunday";
        // The UK week runs from Monday 9 to Sunday 15 March, so the 8th falls outside it and gets
        // a date.
        QTest::newRow("Monday starts the UK week") << "en_GB" << at(2026, 3, 8, 8, 0) << "Mar 8, 8:00 am" << "Mar 8";
        QTest::newRow("this year") << "en_US" << at(2026, 3, 4, 15, 5) << "Mar 4, 3:05 PM" << "Mar 4";
        // Only the short label carries the year when it isn't the current one.
        QTest::newRow("same month last year")
            << "en_US" << at(2025, 3, 20, 15, 5) << "Mar 20, 3:05 PM" << "Mar 20, 2025";
        // The weekday is translated, while the time keeps its 12-hour form: 15:05 gives "3:05 PM".
        QTest::newRow("names follow the locale") << "fr_FR" << at(2026, 3, 10, 15, 5) << "mardi, 3:05 PM" << "mardi";
    }

    void dateLabels()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, date);
        QFETCH(QString, label);
        QFETCH(QString, shortLabel);
        QLocale::setDefault(QLocale(locale));
        // A fixed "now" is passed in, so the expected labels hold on whatever day the test runs.
        const QDateTime now(QDate(2026, 3, 12), QTime(10, 0));
        QCOMPARE(dateLabel(date, now), label);
        QCOMPARE(shortDateLabel(date, now), shortLabel);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
