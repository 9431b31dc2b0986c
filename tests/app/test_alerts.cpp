/*
 * Builds the app's alerts through the functions that create them and checks their texts, key
 * handling, size, symbol, button order and button styles on real widgets. Most tests come in
 * pairs: a `_data` function fills a table whose `build` column holds a function, and the test of
 * the same name runs once per row and calls it for a fresh alert. No parent is passed to the
 * alerts, so the test has to end their lives itself. It either closes the alert and waits for it
 * to go, or holds it and deletes it, switching off deletion on close where a key or a close could
 * come first.
 */
#include "app/QuitConfirmation.h"
#include "app/SidebarDialogs.h"
#include "app/UpdatePrompt.h"
#include "design/Icons.h"
#include "design/NoteField.h"
#include "sheets/publish/ServerFolderPicker.h"
#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "screens/project/TidyUp.h"
#include "screens/settings/PublishingPane.h"
#include "sheets/publish/PublishSheet.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <functional>

namespace {

// A QLabel left on its default text format would take either of these strings for rich text, so
// they tell a plain label from one that interprets what it is given.
const QString linkMarkup = QStringLiteral("<a href=file:///etc/passwd>x</a>");
const QString imageMarkup = QStringLiteral("<img width=30000 height=30000>");

using Build = std::function<Alert*()>;

// The name is also stored as the fork's owner, so markup passed here reaches an alert whichever of
// the two fields it quotes.
Project named(const QString& name)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.path = QStringLiteral("/tmp/nowhere");
    project.forkedFromOwner = name;
    return project;
}

// The id and the branch name are fixed; markup seen in an alert can therefore only have come from
// the display name.
Edition edition(const QString& name)
{
    Edition e;
    e.id = e.branchName = QStringLiteral("edition/x");
    e.displayName = name;
    return e;
}

// The buttons' texts from the leading edge to the trailing one, as they are drawn.
QStringList shownOrder(const Alert* alert)
{
    // Drawn order differs from the order of buttons(): the fork alert lists "Cancel" last there
    // and draws it first. Positions are relative to a button's parent, so comparing x works only
    // while the buttons share one.
    QList<QAbstractButton*> buttons = alert->buttons();
    std::sort(buttons.begin(), buttons.end(),
              [](const QAbstractButton* a, const QAbstractButton* b) { return a->x() < b->x(); });
    QStringList all;
    for (const QAbstractButton* button : buttons)
        all << button->text();
    return all;
}

// Keeps the order in which buttons() lists them, whatever their places on screen, so it can be
// compared before the alert is shown.
QStringList texts(const Alert* alert)
{
    QStringList all;
    for (QAbstractButton* button : alert->buttons())
        all << button->text();
    return all;
}

} // namespace

// Lets the function type be stored as a column of a test table. It has to stand outside the
// unnamed namespace, because it specializes a template of Qt's, and before the first addColumn or
// QFETCH that uses the type.
Q_DECLARE_METATYPE(Build)

class AlertsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Any Qt warning fails, but the offscreen platform's note about fixed-size windows.
    void init()
    {
        // The lookahead makes the pattern match any message except one that begins with the
        // platform's note. QtTest forgets the pattern when a test function ends, so it is set
        // here, before each run, and not once for the whole class.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints).*")));
    }

    // Names and sentences from outside are shown character for character, never as rich text.
    void outsideTextStaysPlain_data()
    {
        QTest::addColumn<Build>("build");
        // The text that must turn up unchanged in the title or the body.
        QTest::addColumn<QString>("shown");
        QTest::newRow("project removed") << Build([] { return SidebarDialogs::removeProject(named(linkMarkup), nullptr); })
                                         << linkMarkup;
        QTest::newRow("fork removed") << Build([] {
            return SidebarDialogs::removeFork(named(imageMarkup), QStringLiteral("a/b"), NamingStyle::vimbo, nullptr);
        }) << imageMarkup;
        QTest::newRow("folder not found") << Build([] { return SidebarDialogs::folderNotFound(named(imageMarkup), nullptr); })
                                          << imageMarkup;
        QTest::newRow("edition name") << Build([] {
            return SidebarDialogs::editionSwitchFailed(edition(linkMarkup), QStringLiteral("Nope."), nullptr);
        }) << linkMarkup;
        // Both markups are joined without a gap, so the sentence has to arrive as one unbroken
        // string to be found.
        QTest::newRow("error sentence") << Build([] {
            return SidebarDialogs::editionSwitchFailed(edition(QStringLiteral("Draft")), imageMarkup + linkMarkup, nullptr);
        }) << imageMarkup + linkMarkup;
        // The title is markup as well; it is not looked for by its text, but the check of the
        // labels' format covers the label that draws it.
        QTest::newRow("failure") << Build([] { return SidebarDialogs::failure(linkMarkup, imageMarkup, nullptr); }) << imageMarkup;
        QTest::newRow("other cloud copy") << Build([] {
            return SidebarDialogs::differentCloudCopy(named(QStringLiteral("Site")), imageMarkup, nullptr);
        }) << imageMarkup;
    }

    void outsideTextStaysPlain()
    {
        QFETCH(Build, build);
        QFETCH(QString, shown);
        // The alert deletes itself when closed, and the guarded pointer turns null then; a plain
        // pointer would be left dangling and could not show that it happened.
        QPointer<Alert> alert = build();
        alert->show();
        // This shows that the string was handed over whole. How it is drawn depends on the label's
        // format, which the loop below checks.
        QVERIFY((alert->text() + alert->informativeText()).contains(shown));
        const QList<QLabel*> labels = alert->findChildren<QLabel*>();
        // Without a label the loop would pass having checked nothing.
        QVERIFY(!labels.isEmpty());
        for (QLabel* label : labels) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->openExternalLinks(), false);
        }
        // A 30000-point picture laid out as rich text would stretch the alert.
        QVERIFY2(alert->height() < 1000, qPrintable(QString::number(alert->height())));
        // The width has its own limit because an oversized picture would stretch both directions.
        QVERIFY2(alert->width() < 700, qPrintable(QString::number(alert->width())));
        alert->close();
        // Deletion on close is deferred to the event loop, so the check has to keep the loop
        // turning until the pointer clears.
        QTRY_VERIFY(alert.isNull());
    }

    // The buttons keep their order; Return clicks the default one and Escape the cancel one.
    void keys_data()
    {
        QTest::addColumn<Build>("build");
        // The order of buttons(), not the drawn one; cancelLeadsInEveryAlert checks that.
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("onReturn");
        QTest::addColumn<QString>("onEscape");
        QTest::newRow("quit") << Build([] { return QuitConfirmation::createAlert(2); })
                              << QStringList{"Quit Anyway", "Cancel"} << "Quit Anyway" << "Cancel";
        QTest::newRow("quit while a backup runs")
            << Build([] { return QuitConfirmation::createRunningAlert({{RunningWork::Kind::Backup, "Site"}}); })
            << QStringList{"Quit When Done", "Cancel"} << "Quit When Done" << "Cancel";
        // Removal is not what Return chooses: both keys are expected to land on "Cancel".
        QTest::newRow("remove project") << Build([] { return SidebarDialogs::removeProject(named("Site"), nullptr); })
                                        << QStringList{"Remove", "Cancel"} << "Cancel" << "Cancel";
        QTest::newRow("remove fork") << Build([] {
            return SidebarDialogs::removeFork(named("Site"), "a/b", NamingStyle::vimbo, nullptr);
        }) << QStringList{"Remove everywhere", "Just remove from VimboKelve", "Cancel"}
                                     << "Cancel" << "Cancel";
        QTest::newRow("folder not found")
            << Build([] { return SidebarDialogs::folderNotFound(named("Site"), nullptr); })
            << QStringList{"Find Folder", "Remove from VimboKelve", "Cancel"} << "Cancel" << "Cancel";
        // A lone button has to answer both keys, so Escape clicks "OK" too.
        QTest::newRow("edition switch failed") << Build([] {
            return SidebarDialogs::editionSwitchFailed(edition("Draft"), "Nope.", nullptr);
        }) << QStringList{"OK"} << "OK" << "OK";
        // The 2 in the group comes back in the button's text, "Hide 2 files".
        QTest::newRow("tidy up") << Build([] {
            return TidyUp::createAlert({{QStringLiteral("Log files"), {QStringLiteral("*.log")}, 2, 0}}, nullptr);
        }) << QStringList{"Hide 2 files", "Cancel"} << "Hide 2 files" << "Cancel";
    }

    void keys()
    {
        QFETCH(Build, build);
        QFETCH(QStringList, buttons);
        QFETCH(QString, onReturn);
        QFETCH(QString, onEscape);
        // The first key finishes the alert, so the second one needs a new alert.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            QPointer<Alert> alert = build();
            // The alert must outlive its closing, since the clicked button is read after the key
            // has finished it.
            alert->setAttribute(Qt::WA_DeleteOnClose, false);
            QCOMPARE(texts(alert), buttons);
            alert->show();
            QSignalSpy clicked(alert.data(), &Alert::buttonClicked);
            QSignalSpy finished(alert.data(), &QDialog::finished);
            QTest::keyClick(alert, key);
            // One key press has to give exactly one click and one finish. Escape that merely
            // rejected the dialog would leave the click count at 0, and a click followed by a
            // second reject could finish it twice.
            QCOMPARE(clicked.count(), 1);
            QCOMPARE(finished.count(), 1);
            QVERIFY(alert->clickedButton());
            QCOMPARE(alert->clickedButton()->text(), key == Qt::Key_Return ? onReturn : onEscape);
            delete alert;
        }
    }

    // A body of paragraphs and an indented list keeps its line breaks and indent when it wraps.
    void bodyKeepsItsLineBreaks()
    {
        std::unique_ptr<Alert> alert(new Alert);
        alert->setText(QStringLiteral("Hide files?"));
        // The first sentence is long enough to wrap, while the list lines are short and begin with
        // two spaces that wrapping could swallow.
        const QString body = QStringLiteral("These look like files your tools made automatically, not your work:\n\n"
                                            "  \u2022 Build files (6)\n  \u2022 System files (1)\n\nHide all 7?");
        alert->setInformativeText(body);
        alert->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
        alert->show();
        TokenLabel* label = nullptr;
        // The alert has more than one label, so the body's is found by its full text.
        for (TokenLabel* each : alert->findChildren<TokenLabel*>())
            if (each->text() == body)
                label = each;
        QVERIFY(label);
        const QStringList lines = label->shownLines();
        // The body has six lines of its own, counting the two empty ones; wrapping the first
        // sentence can only add to them.
        QVERIFY2(lines.size() >= 6, qPrintable(lines.join(u'|')));
        // Only the last five lines are compared, because how many lines the first sentence takes
        // depends on the font. The check above keeps the start index from going below zero.
        QCOMPARE(lines.mid(lines.size() - 5), QStringList({QString(), QStringLiteral("  \u2022 Build files (6)"),
                                            QStringLiteral("  \u2022 System files (1)"), QString(),
                                            QStringLiteral("Hide all 7?")}));
    }

    // Outside text of any length leaves the alert of a usable size: a short body is shown as it is; a long one (or a
    // title cut at its lines) is shown whole in a box of selectable text that scrolls, and the keys still answer.
    void longTextIsCapped_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("boxed"); // what the box shows; empty: no box
        // After its 13 leading characters this is one word of 100,000, with no space to break at.
        const QString reply = QStringLiteral("Server said: ") + QString(100'000, u'x');
        // Long by its number of lines, not by their length: none comes near a thousand characters,
        // so the box must show this text exactly, its final line break included.
        QString lines;
        for (int i = 1; i <= 200; ++i)
            lines += QStringLiteral("line %1\n").arg(i);
        const QString title = QStringLiteral("Couldn’t open “") + QString(3'000, u'n') + QStringLiteral("”");
        QTest::newRow("short body") << "Couldn’t share" << "The server said no." << "";
        QTest::newRow("100 kB on one line") << "Couldn’t share" << reply << reply;
        QTest::newRow("1 MB on one line") << "Couldn’t share" << QString(1'000'000, u'y') << QString(1'000'000, u'y');
        QString words;
        // Each piece, such as "word3 ", is 6 characters, giving 120,000 in one line with a space
        // always near a break.
        for (int i = 0; i < 20'000; ++i)
            words += QStringLiteral("word%1 ").arg(i % 7);
        QTest::newRow("words on one line") << "Couldn’t share" << words << words;
        QTest::newRow("200 short lines") << "Couldn’t share" << lines << lines;
        // The body is short, but the title is 3,016 characters and gets cut, so the box has to
        // hold the title, an empty line and then the body.
        QTest::newRow("long title") << title << "Try again." << title + "\n\nTry again.";
    }
    void longTextIsCapped()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, boxed);
        QPointer<Alert> alert = SidebarDialogs::failure(title, body, nullptr);
        alert->setAttribute(Qt::WA_DeleteOnClose, false);
        alert->show();
        // The alert still reports the full strings, even where the title is drawn cut or the body
        // has moved to the box.
        QCOMPARE(alert->text(), title);
        QCOMPARE(alert->informativeText(), body);
        QVERIFY2(alert->height() < 600, qPrintable(QString::number(alert->height())));
        QCOMPARE(alert->showsLongText(), !boxed.isEmpty());
        auto* box = alert->findChild<NoteField*>(QStringLiteral("alertLongText"));
        // The box is expected in the short case too, merely hidden, which is why the next check
        // asks for its visibility and not for its existence.
        QVERIFY(box);
        QCOMPARE(box->isVisibleTo(alert), !boxed.isEmpty());
        auto* label = alert->findChild<TokenLabel*>(QStringLiteral("alertBody"));
        QCOMPARE(label->isVisibleTo(alert), boxed.isEmpty());
        QVERIFY(alert->findChild<TokenLabel*>(QStringLiteral("alertTitle"))->shownLines().size() <= 4);
        if (boxed.isEmpty()) {
            QCOMPARE(label->text(), body);
        } else {
            // Every character is in the box, a very long line shown as lines of at most a thousand, broken
            // after a space where one is near.
            const QStringList boxedLines = boxed.split(u'\n');
            // True when a line of the text is too long for the box, which then adds line breaks of
            // its own. These can't be told from the text's breaks, so both sides are compared
            // without any; otherwise the comparison is exact.
            const bool broken = std::any_of(boxedLines.cbegin(), boxedLines.cend(),
                                            [](const QString& line) { return line.size() > 1000; });
            QCOMPARE(broken ? QString(box->text()).remove(u'\n') : box->text(),
                     broken ? QString(boxed).remove(u'\n') : boxed);
            const QStringList shownLines = box->text().split(u'\n');
            for (const QString& line : shownLines) {
                QVERIFY2(line.size() <= 1000, qPrintable(QString::number(line.size())));
                // A line of 996 characters, 166 pieces of 6, passes by its final space; 1,000 x's
                // pass by the second half. A leftover of 801 to 999 characters without a final
                // space would fail, so the length of a new row matters: 100,013 characters cut at
                // a thousand leave 13.
                if (line.size() > 800) // broken: after a space, or at a thousand where none is near
                    QVERIFY(line.endsWith(u' ') || (line.size() == 1000 && !line.right(200).contains(u' ')));
            }
            QVERIFY(box->editor()->isReadOnly());
            QVERIFY(box->editor()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
            // A range above zero means the text is taller than the box, so there is something to
            // scroll.
            QVERIFY(box->editor()->verticalScrollBar()->maximum() > 0);
        }
        // The keyboard starts on the answer, not in the box, which would show a caret as if it could be typed in.
        QVERIFY(QTest::qWaitForWindowActive(alert.data()));
        // The application has no focus widget until one of its windows is active, hence the wait
        // before this.
        QVERIFY(qobject_cast<QAbstractButton*>(QApplication::focusWidget()));
        // Return answers the alert, in the box as anywhere else.
        QSignalSpy clicked(alert.data(), &Alert::buttonClicked);
        // With a box, the key goes straight to its editor, the widget that could keep Return for
        // itself instead of passing it on.
        QTest::keyClick(boxed.isEmpty() ? static_cast<QWidget*>(alert.data()) : box->editor(), Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        delete alert;
    }

    // Every alert shows its symbol; "Cancel" is the plain button wherever it stands and whatever Return chooses;
    // good news carries no warning.
    void oneRuleForEveryAlert_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<bool>("goodNews");
        // The status is captured by value, since the inner function runs after this table function
        // has returned and its locals are gone.
        const auto update = [](UpdateCheckResult::Status status) {
            return Build([status] {
                UpdateCheckResult result;
                result.status = status;
                result.info = {QStringLiteral("9.0"), QUrl(QStringLiteral("https://example.org/download"))};
                return UpdatePrompt::show(nullptr, result, QStringLiteral(VK_VERSION));
            });
        };
        QTest::newRow("remove project") << Build([] { return SidebarDialogs::removeProject(named("Site"), nullptr); })
                                        << false;
        QTest::newRow("delete folder")
            << Build([] { return ServerFolderPicker::deleteConfirmation(QStringLiteral("old"), nullptr); }) << false;
        QTest::newRow("hide files") << Build([] {
            return TidyUp::createAlert({{QStringLiteral("Log files"), {QStringLiteral("*.log")}, 2, 0}}, nullptr);
        }) << false;
        QTest::newRow("quit") << Build([] { return QuitConfirmation::createAlert(2); }) << false;
        QTest::newRow("update available") << update(UpdateCheckResult::Status::available) << true;
        QTest::newRow("up to date") << update(UpdateCheckResult::Status::upToDate) << true;
    }
    void oneRuleForEveryAlert()
    {
        QFETCH(Build, build);
        QFETCH(bool, goodNews);
        // The smart pointer owns the alert, so deletion on close is switched off below; otherwise
        // a close would delete it a second time.
        std::unique_ptr<Alert> alert(build());
        alert->setAttribute(Qt::WA_DeleteOnClose, false);
        alert->show();
        SymbolView* symbol = nullptr;
        // Views that are hidden or have no symbol don't count; if several remain, the last one
        // found is checked.
        for (SymbolView* view : alert->findChildren<SymbolView*>()) {
            if (view->isVisibleTo(alert.get()) && !view->symbol().isEmpty())
                symbol = view;
        }
        QVERIFY(symbol);
        if (goodNews) {
            // The colours are compared as they come out for this alert, because an adaptive colour
            // has no single value of its own.
            for (AdaptiveColor bad : {Palette::danger, Palette::warning, Palette::accent})
                QVERIFY(symbol->tint().in(alert.get()) != bad.in(alert.get()));
            QVERIFY(!symbol->symbol().contains(QLatin1String("exclamationmark")));
        }
        // "Later" is the update alert's way of cancelling and follows the same rule. The cast is
        // unchecked, so the buttons of an alert have to be StyledButtons; an alert with neither
        // text passes this loop unexamined.
        for (QAbstractButton* button : alert->buttons()) {
            if (button->text() == QLatin1String("Cancel") || button->text() == QLatin1String("Later"))
                QCOMPARE(static_cast<StyledButton*>(button)->buttonStyle(), ButtonStyle::secondary);
        }
    }

    // Every alert draws its buttons in one order, whatever order its code added them in: the cancelling button
    // leads, the answers follow in their own order.
    void cancelLeadsInEveryAlert_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QStringList>("shown");
        // The keys test lists the same alert as "Quit Anyway", "Cancel", so this row fails if
        // buttons are drawn in the order of buttons().
        QTest::newRow("quit") << Build([] { return QuitConfirmation::createAlert(2); })
                              << QStringList{"Cancel", "Quit Anyway"};
        QTest::newRow("hide files") << Build([] {
            return TidyUp::createAlert({{QStringLiteral("Log files"), {QStringLiteral("*.log")}, 2, 0}}, nullptr);
        }) << QStringList{"Cancel", "Hide 2 files"};
        QTest::newRow("remove project") << Build([] { return SidebarDialogs::removeProject(named("Site"), nullptr); })
                                        << QStringList{"Cancel", "Remove"};
        // "Cancel" moves from third place to first, while the two answers keep their order between
        // themselves.
        QTest::newRow("remove fork") << Build([] {
            return SidebarDialogs::removeFork(named("Site"), "a/b", NamingStyle::vimbo, nullptr);
        }) << QStringList{"Cancel", "Remove everywhere", "Just remove from VimboKelve"};
        QTest::newRow("folder not found")
            << Build([] { return SidebarDialogs::folderNotFound(named("Site"), nullptr); })
            << QStringList{"Cancel", "Find Folder", "Remove from VimboKelve"};
        QTest::newRow("delete folder")
            << Build([] { return ServerFolderPicker::deleteConfirmation(QStringLiteral("old"), nullptr); })
            << QStringList{"Cancel", "Delete"};
        QTest::newRow("trust server") << Build([] {
            return ServerFolderPicker::hostKeyQuestion(QStringLiteral("example.org"), QStringLiteral("SHA256:abc"),
                                                       nullptr);
        }) << QStringList{"Cancel", "Trust Server"};
        QTest::newRow("private files") << Build([] {
            DeployFile key;
            key.relativePath = QStringLiteral("deploy.pem");
            return PublishSheet::heldBackQuestion({key, key}, nullptr);
        }) << QStringList{"Cancel", "Upload Them Too", "Leave Them Out"};
        // No button here says "Cancel". The row expects "Continue with FTP" in the leading place,
        // so that place can't depend on the word.
        QTest::newRow("ftp") << Build([] { return PublishingPane::createFtpWarning(nullptr); })
                             << QStringList{"Continue with FTP", "Use SFTP instead"};
        QTest::newRow("update available") << Build([] {
            UpdateCheckResult result;
            result.status = UpdateCheckResult::Status::available;
            result.info = {QStringLiteral("9.0"), QUrl(QStringLiteral("https://example.org/download"))};
            return UpdatePrompt::show(nullptr, result, QStringLiteral(VK_VERSION));
        }) << QStringList{"Later", "Open Download Page"};
    }
    void cancelLeadsInEveryAlert()
    {
        QFETCH(Build, build);
        QFETCH(QStringList, shown);
        std::unique_ptr<Alert> alert(build());
        alert->setAttribute(Qt::WA_DeleteOnClose, false);
        // Positions are read next, and the layout has to have placed the buttons by then.
        alert->show();
        QCOMPARE(shownOrder(alert.get()), shown);
    }

    // The destructive action is marked; the default one is drawn as the primary action unless it cancels.
    void destructiveAndDefaultLook()
    {
        std::unique_ptr<Alert> alert(
            SidebarDialogs::removeFork(named("Site"), "a/b", NamingStyle::vimbo, nullptr));
        // The indexes follow buttons(): 0 is "Remove everywhere", 1 is "Just remove from
        // VimboKelve" and 2 is "Cancel".
        const QList<QAbstractButton*> buttons = alert->buttons();
        QCOMPARE(static_cast<StyledButton*>(buttons[0])->buttonStyle(), ButtonStyle::dangerOutline);
        QCOMPARE(static_cast<StyledButton*>(buttons[1])->buttonStyle(), ButtonStyle::secondary);
        // "Cancel" stays plain while Return chooses it.
        QCOMPARE(static_cast<StyledButton*>(buttons[2])->buttonStyle(), ButtonStyle::secondary);
        QCOMPARE(alert->defaultButton(), buttons[2]);
        std::unique_ptr<Alert> quit(QuitConfirmation::createAlert(2));
        // Here the default is "Quit Anyway", which does not cancel, so it gets the primary look
        // that "Cancel" is denied above.
        QCOMPARE(static_cast<StyledButton*>(quit->defaultButton())->buttonStyle(), ButtonStyle::primary);
    }
};

// Creates the application object that widgets need and runs the private slots as tests. The
// include after it brings in the generated meta-object code, needed because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(AlertsTest)
#include "test_alerts.moc"
