// What resting the pointer on a button shows at each naming level: at the friendly level the git command behind
// the button, at the other levels the header's term tooltip or nothing (the hint bar shows the command there).
#include "support/WidgetTestMain.h"
#include "ScreenFixture.h"

#include "design/StyledButton.h"
#include "design/PlainText.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "screens/project/TimelineView.h"
#include "sheets/branches/KeepIdeaSheet.h"
#include "sheets/branches/TryIdeaSheet.h"
#include "support/GitFixture.h"
#include "design/GitTooltip.h"

#include <QHelpEvent>
#include <QToolTip>

Q_DECLARE_METATYPE(NamingStyle)

class TestHoverTerms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    void gitCommandOnHover_data()
    {
        QTest::addColumn<QString>("place");  // where the button is
        QTest::addColumn<QString>("button"); // its object name
        QTest::addColumn<NamingStyle>("level");
        QTest::addColumn<QString>("shown"); // "%1": the short id of the newest snapshot
        const struct {
            const char* place;
            const char* button;
            const char* git;
            std::optional<Term> headerTerm;
        } buttons[] = {
            {"header", "kelveItButton", "git commit", Term::kelveIt},
            {"header", "tossButton", "git checkout main && git branch -D", Term::toss},
            {"timeline", "peek", "git diff %1~1 %1", std::nullopt},
            {"timeline", "goBack", "git checkout %1 -- .", std::nullopt},
            {"keep sheet", "keepButton", "git checkout main && git merge", std::nullopt},
            {"try sheet", "start", "git checkout -b idea/<name>", std::nullopt},
        };
        for (const auto& b : buttons) {
            for (NamingStyle level : allCases<NamingStyle>()) {
                // Below the friendly level the header keeps the term at that level; elsewhere the hint bar speaks.
                QString shown = QString::fromUtf8(b.git);
                if (level != NamingStyle::vimbo)
                    shown = b.headerTerm ? text(*b.headerTerm, level) : QString();
                QTest::addRow("%s %s, %s", b.place, b.button, qPrintable(toString(level)))
                    << QString::fromLatin1(b.place) << QString::fromLatin1(b.button) << level << shown;
            }
        }
    }

    void gitCommandOnHover()
    {
        QFETCH(QString, place);
        QFETCH(QString, button);
        QFETCH(NamingStyle, level);
        QFETCH(QString, shown);

        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<h1>Home</h1>\n", QStringLiteral("First page"));
        repo.switchToNew(QStringLiteral("idea/dark-mode"));
        const QString newest =
            repo.commitFile(QStringLiteral("index.html"), "<h1>Dark</h1>\n", QStringLiteral("Darker page"));
        repo.write(QStringLiteral("index.html"), "<h1>Darker</h1>\n");
        Screen screen(repo.path());
        screen.settings()->setNamingStyle(level);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));

        QWidget* host = screen.view.get();
        std::unique_ptr<QWidget> sheet;
        if (place == QLatin1String("timeline")) {
            auto* timeline = screen.view->findChild<TimelineView*>();
            QVERIFY(timeline);
            QTRY_VERIFY(timeline->model()->items().size() > 1);
            for (qsizetype i = 0; i < timeline->model()->items().size(); ++i)
                if (timeline->model()->item(int(i)).commit().message == QLatin1String("Darker page"))
                    timeline->setHoveredRow(int(i));
            host = timeline;
        } else if (place == QLatin1String("keep sheet")) {
            sheet = std::make_unique<KeepIdeaSheet>(screen.context(), screen.project);
        } else if (place == QLatin1String("try sheet")) {
            sheet = std::make_unique<TryIdeaSheet>(screen.context(), screen.project);
        }
        if (sheet) {
            sheet->show();
            host = sheet.get();
        }
        auto* found = host->findChild<StyledButton*>(button);
        QVERIFY(found);
        QTRY_VERIFY(found->isVisible());
        const QString expected = shown.contains(QLatin1String("%1")) ? shown.arg(newest.left(7)) : shown;
        QCOMPARE(GitTooltip::hoverText(found), expected);
        // At the middle level a row button dims its git part, as the other buttons do.
        if (place == QLatin1String("timeline"))
            QCOMPARE(!found->dimmedText().isEmpty(), level == NamingStyle::both);

        // Resting the pointer shows exactly that text.
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), found->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(found, &help);
        if (expected.isEmpty())
            QVERIFY(!QToolTip::isVisible());
        else
            QTRY_COMPARE(QToolTip::text(), expected.startsWith(QLatin1String("git ")) ? plainToolTip(expected) : expected);
        QToolTip::hideText();
    }
};

VK_WIDGET_TEST_MAIN(TestHoverTerms)
#include "test_hover_terms.moc"
