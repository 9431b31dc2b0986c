// The settings page on the real settings object, with the keyring of the test environment.
#include "support/WidgetTestMain.h"
#include "design/AppContext.h"
#include "design/ApplyAppearance.h"
#include "design/Motion.h"
#include "design/Palette.h"
#include "design/SheetParts.h"
#include "platform/KeychainHelper.h"
#include "platform/UserDefaults.h"
#include "projects/AppSettings.h"
#include "screens/settings/AboutPane.h"
#include "screens/settings/SettingsControls.h"
#include "screens/settings/SettingsView.h"
#include "PaneHost.h"
#include "support/TestEnv.h"
#include "support/UrlCatcher.h"
#include "design/AppObjects.h"
#include "design/ErrorLine.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

Q_DECLARE_METATYPE(NamingStyle)

namespace {
const QString kKeyAccount = QStringLiteral("ai-api-key");

void resetStores()
{
    auto defaults = UserDefaults::open();
    defaults->clear();
    defaults->sync();
    QVERIFY(QCoro::waitFor(KeychainHelper::remove(kKeyAccount)));
}

QString stored(const QString& key)
{
    return UserDefaults::open()->value(key).toString();
}

// Fresh shared objects (settings loaded from the stores) and the settings page, shown.
struct Page {
    AppObjects objects;
    PaneHost host; // the view is a child, as in the main window
    SettingsView* view = nullptr;

    Page()
    {
        [&] { QVERIFY(QCoro::waitFor(settings()->whenLoaded(std::chrono::seconds(20)))); }();
    }
    AppSettings* settings() { return objects.context().settings; }
    SettingsView* show()
    {
        view = host.show<SettingsView>(900, 700, objects.context());
        return view;
    }
    template <typename T = QWidget> T* find(const char* name) { return host.find<T>(name); }
    // Picks the item labelled `label` in the dropdown `name`.
    void choose(const char* name, const QString& label)
    {
        QMenu* menu = find<SettingsMenu>(name)->menu();
        for (QAction* action : menu->actions()) {
            if (action->text() == label) {
                action->trigger();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no item ") + label));
    }
    QStringList checkedItems(const char* name)
    {
        QStringList out;
        for (QAction* action : find<SettingsMenu>(name)->menu()->actions())
            if (action->isChecked())
                out << action->text();
        return out;
    }
    bool rowShown(const char* name) { return host.shown(name); }
    QString rowDescription(const char* rowLabel)
    {
        for (auto* row : view->findChildren<SettingsRow*>())
            if (row->label() == QLatin1String(rowLabel))
                return row->description();
        return {};
    }
};
} // namespace

class SettingsViewTest : public QObject {
    Q_OBJECT
    UrlCatcher m_opened{{QStringLiteral("mailto"), QStringLiteral("https")}};

private Q_SLOTS:
    // A dropdown outlines itself in the accent only for focus that came from the keyboard, never for the focus a
    // pane gives its first control when it opens.
    void dropdownFocusOutline_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("accent");
        QTest::newRow("opened") << int(Qt::OtherFocusReason) << false;
        QTest::newRow("clicked") << int(Qt::MouseFocusReason) << false;
    }
    void dropdownFocusOutline()
    {
        QFETCH(int, reason);
        QFETCH(bool, accent);
        QWidget host;
        auto* menu = new SettingsMenu(160, {{QStringLiteral("One"), 1}}, &host);
        menu->setCurrent(1);
        menu->move(10, 10);
        host.resize(200, 80);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        menu->setFocus(Qt::FocusReason(reason));
        QTRY_VERIFY(menu->hasFocus());
        const QColor edge = menu->grab().toImage().pixelColor(0, menu->height() / 2);
        const QColor wanted = Palette::accent.in(menu);
        const bool isAccent = std::abs(edge.red() - wanted.red()) + std::abs(edge.green() - wanted.green())
                + std::abs(edge.blue() - wanted.blue()) < 90;
        QCOMPARE(isAccent, accent);
    }

    void initTestCase()
    {
        TestEnv::isolateProcess();
        Motion::setReduceMotionOverride(true);
    }
    void init()
    {
        resetStores();
        m_opened.urls.clear();
    }

    // The ten groups in their order; the reminders group and its texts follow the naming level.
    void groupsInOrder_data()
    {
        QTest::addColumn<NamingStyle>("style");
        QTest::addColumn<QString>("reminders");
        QTest::addColumn<QString>("word");
        QTest::newRow("friendly") << NamingStyle::vimbo << "Kelve Reminders" << "kelve";
        QTest::newRow("both") << NamingStyle::both << "Kelve Reminders" << "kelve";
        QTest::newRow("git") << NamingStyle::git << "Commit Reminders" << "commit";
    }
    void groupsInOrder()
    {
        QFETCH(NamingStyle, style);
        QFETCH(QString, reminders);
        QFETCH(QString, word);
        Page page;
        page.settings()->setNamingStyle(style);
        page.show();
        QStringList titles, icons;
        for (SettingsGroup* group : page.view->groups()) {
            titles << group->title();
            icons << group->icon();
        }
        QCOMPARE(titles, QStringList({"AI Assistant", "Terminology", "Appearance", reminders, "Notifications",
                                      "Cloud Sharing", "Bitbucket Cloud", "Publishing", "Works with Claude Code",
                                      "About"}));
        QCOMPARE(icons, QStringList({"lightbulb.fill", "textformat", "circle.lefthalf.filled", "bell.badge", "bell",
                                     "cloud.fill", "cube.transparent", "paperplane.fill", "sparkles", "info.circle"}));
        const QString state = word == "commit" ? "uncommitted" : "unkelved";
        QCOMPARE(page.rowDescription("Enable reminders"),
                 "Get notified when " + state + " changes have been sitting too long");
        QCOMPARE(page.rowDescription("Remind after"), "How long to wait before nudging you to " + word);

        // The title follows a change of level at once, and the change is stored.
        const NamingStyle other = style == NamingStyle::git ? NamingStyle::vimbo : NamingStyle::git;
        page.choose("namingStyleMenu", other == NamingStyle::git ? "Git (standard terminology)"
                                                                  : "VimboKelve (friendly terms)");
        QCOMPARE(page.view->groups().at(3)->title(),
                 other == NamingStyle::git ? QStringLiteral("Commit Reminders") : QStringLiteral("Kelve Reminders"));
        QCOMPARE(stored("vimbokelve.naming.style"), toString(other));
    }

    // A fresh start: defaults shown, no key, no suggestions row, no interval row.
    void freshStart()
    {
        Page page;
        page.show();
        QCOMPARE(page.find<SettingsMenu>("namingStyleMenu")->text(), QStringLiteral("VimboKelve (friendly terms)"));
        QCOMPARE(page.checkedItems("namingStyleMenu"), QStringList{"VimboKelve (friendly terms)"});
        QCOMPARE(page.find<SettingsMenu>("themeMenu")->text(), QStringLiteral("System (follow desktop)"));
        QVERIFY(page.find<VimboToggle>("celebrationToggle")->isChecked());
        QVERIFY(!page.rowShown("terminologyNudgesRow"));
        QVERIFY(page.find<QLabel>("aiKeyPlaceholder")->isVisibleTo(page.view));
        QVERIFY(!page.rowShown("aiKeyCheck"));
        QVERIFY(!page.rowShown("descriptionModeRow"));
        QVERIFY(!page.rowShown("reminderIntervalRow"));
        QVERIFY(!page.find<VimboToggle>("remindersToggle")->isChecked());
        QVERIFY(page.find<VimboToggle>("notifyBackupFailedToggle")->isChecked());
        QVERIFY(!page.find<VimboToggle>("notifyBackupSucceededToggle")->isChecked());
        QVERIFY(page.find<VimboToggle>("notifyLargeChangesToggle")->isChecked());
        // Nothing was written by showing the page.
        QVERIFY(UserDefaults::open()->allKeys().isEmpty());
        QCOMPARE(page.find<VimboToggle>("remindersToggle")->accessibleName(), QStringLiteral("Toggle"));
        QCOMPARE(page.find<VimboToggle>("remindersToggle")->accessibleDescription(), QStringLiteral("Off"));
        // Each switch is labelled by its row, so a screen reader tells them apart.
        QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(page.find<VimboToggle>("remindersToggle"));
        const auto labels = toggle->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Enable reminders"));
    }

    // What is typed in the key field is stored trimmed; blanks remove the item; the mode row follows.
    void apiKeyStoredTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("inKeyring");
        QTest::addColumn<bool>("hasKey");
        QTest::newRow("plain") << "sk-abc" << std::optional<QString>("sk-abc") << true;
        QTest::newRow("surrounding blanks") << "  sk-abc  " << std::optional<QString>("sk-abc") << true;
        QTest::newRow("only blanks") << "   " << std::optional<QString>() << false;
    }
    void apiKeyStoredTrimmed()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, inKeyring);
        QFETCH(bool, hasKey);
        QVERIFY(QCoro::waitFor(KeychainHelper::save(QStringLiteral("old-key"), kKeyAccount)));
        Page page;
        page.show();
        auto* field = page.find<QLineEdit>("aiKeyField");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        field->clear();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), typed);
        QCoro::waitFor(page.settings()->whenSecretsWritten());
        QCOMPARE(QCoro::waitFor(KeychainHelper::load(kKeyAccount)), inKeyring);
        QCOMPARE(page.settings()->hasAPIKey(), hasKey);
        QCOMPARE(page.rowShown("aiKeyCheck"), hasKey);
        QCOMPARE(page.rowShown("descriptionModeRow"), hasKey);
        QCOMPARE(page.find<QLabel>("aiKeyPlaceholder")->isVisibleTo(page.view), typed.isEmpty());
        QVERIFY(!UserDefaults::open()->allKeys().join(' ').contains("sk-"));
        QVERIFY(!page.rowShown("aiKeyStoreError"));
    }

    // Typing fast ends with the last text in the keyring, never an intermediate or a removed key.
    void fastTypingSettlesOnTheLastKey()
    {
        Page page;
        page.show();
        auto* field = page.find<QLineEdit>("aiKeyField");
        QTest::keyClicks(field, QStringLiteral("sk-one"));
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("sk-final-key"));
        QCoro::waitFor(page.settings()->whenSecretsWritten());
        QCOMPARE(QCoro::waitFor(KeychainHelper::load(kKeyAccount)), std::optional<QString>("sk-final-key"));
    }

    // A key that the keyring refuses stays for the session and the pane says it will not be remembered.
    void refusedKeyIsReported()
    {
        Page page;
        page.show();
        QVERIFY(!page.rowShown("aiKeyStoreError"));
        page.settings()->setApiKey(QStringLiteral("sk-") + QChar(0xD800)); // not encodable: the keyring refuses it
        QCoro::waitFor(page.settings()->whenSecretsWritten());
        QVERIFY(page.rowShown("aiKeyStoreError"));
        QVERIFY(page.find<ErrorLine>("aiKeyStoreError")->text().contains("forgotten when VimboKelve quits"));
        QCOMPARE(page.settings()->apiKey(), QStringLiteral("sk-") + QChar(0xD800));
        QTest::keyClick(page.find<QLineEdit>("aiKeyField"), Qt::Key_Backspace);
        QCoro::waitFor(page.settings()->whenSecretsWritten());
        QVERIFY(!page.rowShown("aiKeyStoreError"));
    }

    // A key typed for one provider is not used with the next one until confirmed or replaced.
    void keyWaitsForConfirmationAfterProviderChange_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("confirmed") << "confirm";
        QTest::newRow("new key typed") << "type";
        QTest::newRow("back to its own provider") << "back";
    }
    void keyWaitsForConfirmationAfterProviderChange()
    {
        QFETCH(QString, how);
        Page page;
        page.show();
        QTest::keyClicks(page.find<QLineEdit>("aiKeyField"), QStringLiteral("sk-ant-key"));
        QVERIFY(page.settings()->hasAPIKey());
        QVERIFY(!page.rowShown("aiKeyConfirm"));

        page.choose("aiProviderMenu", "Gemini (Google)");
        QVERIFY(page.settings()->aiProvider() == AIProvider::gemini);
        QVERIFY(!page.settings()->hasAPIKey());
        QVERIFY(page.rowShown("aiKeyConfirm"));
        QVERIFY(!page.rowShown("aiKeyCheck"));
        QVERIFY(!page.rowShown("descriptionModeRow"));
        QCOMPARE(page.find<QLabel>("aiKeyConfirmText")->text(),
                 QStringLiteral("This key was entered for Claude (Anthropic). It won’t be sent to Gemini (Google) "
                                "until you confirm it or paste a new one."));
        QCOMPARE(page.find<QAbstractButton>("aiKeyPageLink")->text(), QStringLiteral("Get your Gemini (Google) API key"));
        QCoro::waitFor(page.settings()->whenSecretsWritten());
        {
            // The choice survives a restart: the key still waits.
            AppSettings restarted;
            QVERIFY(QCoro::waitFor(restarted.whenLoaded(std::chrono::seconds(20))));
            QVERIFY(restarted.apiKeyNeedsConfirmation());
            QVERIFY(!restarted.hasAPIKey());
        }

        if (how == "confirm") {
            QTest::mouseClick(page.find<QAbstractButton>("aiKeyConfirmButton"), Qt::LeftButton);
            QCOMPARE(page.settings()->apiKey(), QStringLiteral("sk-ant-key"));
        } else if (how == "type") {
            auto* field = page.find<QLineEdit>("aiKeyField");
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("gm-key"));
            QCOMPARE(page.settings()->apiKey(), QStringLiteral("gm-key"));
        } else {
            page.choose("aiProviderMenu", "Claude (Anthropic)");
        }
        QVERIFY(page.settings()->hasAPIKey());
        QVERIFY(!page.rowShown("aiKeyConfirm"));
        QVERIFY(page.rowShown("descriptionModeRow"));
        QCoro::waitFor(page.settings()->whenSecretsWritten());
        AppSettings restarted;
        QVERIFY(QCoro::waitFor(restarted.whenLoaded(std::chrono::seconds(20))));
        QVERIFY(restarted.hasAPIKey());
    }

    // Provider and mode: notes and labels follow, each choice is stored, the current choice stores nothing.
    void providerAndMode()
    {
        Page page;
        page.show();
        QTest::keyClicks(page.find<QLineEdit>("aiKeyField"), QStringLiteral("sk-x"));
        page.choose("aiProviderMenu", "ChatGPT (OpenAI)");
        QCOMPARE(stored("vimbokelve.ai.provider"), QStringLiteral("chatgpt"));
        QVERIFY(page.find<QLabel>("aiProviderNote")->text().startsWith("OpenAI requires purchasing API credits."));
        QCOMPARE(page.find<QAbstractButton>("aiKeyPageLink")->text(), QStringLiteral("Get your ChatGPT (OpenAI) API key"));
        QTest::mouseClick(page.find<QAbstractButton>("aiKeyPageLink"), Qt::LeftButton);
        QCOMPARE(m_opened.urls, QList<QUrl>{apiKeyURL(AIProvider::chatgpt)});

        QTest::mouseClick(page.find<QAbstractButton>("aiKeyConfirmButton"), Qt::LeftButton);
        page.choose("descriptionModeMenu", "✍️ Write my own");
        QCOMPARE(page.find<SettingsMenu>("descriptionModeMenu")->text(), QStringLiteral("✍️ Write my own"));
        QCOMPARE(page.checkedItems("descriptionModeMenu"), QStringList{"✍️ Write my own"});
        QCOMPARE(page.find<QLabel>("descriptionModeNote")->text(),
                 QStringLiteral("You write the description, with a button to ask AI for help anytime."));
        QCOMPARE(stored("vimbokelve.commitDescriptionMode"), QStringLiteral("manual"));

        UserDefaults::open()->remove("vimbokelve.ai.provider");
        QSignalSpy changes(page.settings(), &AppSettings::aiProviderChanged);
        page.choose("aiProviderMenu", "ChatGPT (OpenAI)");
        QCOMPARE(changes.count(), 0);
        QVERIFY(stored("vimbokelve.ai.provider").isEmpty());
    }

    // The theme is stored and applied to the application at once.
    void themeAppliedAndStored()
    {
        Page page;
        Appearance::follow(*page.settings());
        QObject::connect(page.settings(), &AppSettings::appearanceModeChanged, page.settings(),
                         &AppSettings::applyAppearance);
        page.show();
        page.choose("themeMenu", "Dark");
        QCOMPARE(stored("vimbokelve.appearance.mode"), QStringLiteral("dark"));
        QCOMPARE(lookOf(static_cast<QWidget*>(nullptr)), Look::dark);
        QTRY_COMPARE(lookOf(page.view), Look::dark);
        page.choose("themeMenu", "Light");
        QTRY_COMPARE(lookOf(page.view), Look::light);
        QCOMPARE(stored("vimbokelve.appearance.mode"), QStringLiteral("light"));
        QCOMPARE(page.checkedItems("themeMenu"), QStringList{"Light"});
    }

    // The switches store their values at once; the suggestions switch shows only after the first nudge.
    void switchesStoreAtOnce_data()
    {
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("after");
        QTest::newRow("celebration") << "celebrationToggle" << "vimbokelve.ux.showKelveCelebration" << "false";
        QTest::newRow("sharing fails") << "notifyBackupFailedToggle" << "vimbokelve.notifications.backupFailed"
                                       << "false";
        QTest::newRow("sharing completes") << "notifyBackupSucceededToggle"
                                           << "vimbokelve.notifications.backupSucceeded" << "true";
        QTest::newRow("large changes") << "notifyLargeChangesToggle" << "vimbokelve.notifications.largeUnkelvedChanges"
                                       << "false";
        QTest::newRow("suggestions") << "terminologyNudgesToggle" << "vimbokelve.graduation.nudgesDisabled" << "true";
    }
    void switchesStoreAtOnce()
    {
        QFETCH(QString, toggle);
        QFETCH(QString, key);
        QFETCH(QString, after);
        Page page;
        page.settings()->setHasSeenGraduationNudge(true);
        page.show();
        QVERIFY(page.rowShown("terminologyNudgesRow"));
        auto* control = page.find<VimboToggle>(qPrintable(toggle));
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Space);
        QCOMPARE(stored(key), after);
        QCOMPARE(control->accessibleDescription(), control->isChecked() ? QStringLiteral("On") : QStringLiteral("Off"));
        QCOMPARE(control->knobPosition(), control->isChecked() ? 1.0 : 0.0); // no animation under reduce motion
    }

    // Reminders on shows the interval (a stored value outside the menu included); choices are stored.
    void reminderInterval_data()
    {
        QTest::addColumn<qint64>("storedHours");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("default") << qint64(4) << "4 hours" << QStringList{"4 hours"};
        QTest::newRow("daily") << qint64(24) << "24 hours (daily)" << QStringList{"24 hours (daily)"};
        QTest::newRow("not a choice") << qint64(12) << "12 hours" << QStringList{};
    }
    void reminderInterval()
    {
        QFETCH(qint64, storedHours);
        QFETCH(QString, shown);
        QFETCH(QStringList, checked);
        {
            auto defaults = UserDefaults::open();
            defaults->setValue("vimbokelve.reminders.intervalHours", storedHours);
            defaults->sync();
        }
        Page page;
        page.show();
        QTest::mouseClick(page.find<VimboToggle>("remindersToggle"), Qt::LeftButton);
        QVERIFY(page.settings()->kelveRemindersEnabled());
        QCOMPARE(stored("vimbokelve.reminders.enabled"), QStringLiteral("true"));
        QVERIFY(page.rowShown("reminderIntervalRow"));
        QCOMPARE(page.find<SettingsMenu>("reminderIntervalMenu")->text(), shown);
        QCOMPARE(page.checkedItems("reminderIntervalMenu"), checked);
        QStringList items;
        for (QAction* action : page.find<SettingsMenu>("reminderIntervalMenu")->menu()->actions())
            items << action->text();
        QCOMPARE(items, QStringList({"2 hours", "4 hours", "8 hours", "24 hours (daily)"}));

        page.choose("reminderIntervalMenu", "8 hours");
        QCOMPARE(stored("vimbokelve.reminders.intervalHours"), QStringLiteral("8"));
        QTest::mouseClick(page.find<VimboToggle>("remindersToggle"), Qt::LeftButton);
        QVERIFY(!page.rowShown("reminderIntervalRow"));
        QCOMPARE(stored("vimbokelve.reminders.enabled"), QStringLiteral("false"));
        QCOMPARE(page.settings()->reminderIntervalHours(), qint64(8));
    }

    // The About group: version line, feedback mails with their subjects, help page, tour and update check.
    void aboutGroup()
    {
        QCOMPARE(AboutPane::versionLine("2.1", "40"), QStringLiteral("v2.1 (40)"));
        // The build's version, the one the update check names, whatever the application object says.
        const QString version = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QString());
        QCOMPARE(SettingsView::versionText(), QStringLiteral(VK_VERSION));
        QCoreApplication::setApplicationVersion(version);

        Page page;
        int checks = 0;
        page.objects.context().checkForUpdates = [&checks] { ++checks; };
        int tours = 0;
        page.objects.context().makeWelcomeTour = [&tours](QWidget* parent) {
            ++tours;
            auto* tour = new QDialog(parent);
            tour->setObjectName(QStringLiteral("welcomeTour"));
            return tour;
        };
        page.show();
        QCOMPARE(page.find<QLabel>("aboutVersion")->text(),
                 AboutPane::versionLine(SettingsView::versionText(), SettingsView::buildText()));

        QTest::mouseClick(page.find<QAbstractButton>("sendFeedbackButton"), Qt::LeftButton);
        QTest::mouseClick(page.find<QAbstractButton>("reportBugButton"), Qt::LeftButton);
        QCOMPARE(m_opened.urls.size(), 2);
        const QUrlQuery feedback(m_opened.urls.at(0)), bug(m_opened.urls.at(1));
        QCOMPARE(m_opened.urls.at(0).path(), m_opened.urls.at(1).path());
        QCOMPARE(feedback.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("VimboKelve Beta Feedback"));
        QCOMPARE(bug.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("VimboKelve Bug Report"));
        QCOMPARE(feedback.queryItemValue("body", QUrl::FullyDecoded), bug.queryItemValue("body", QUrl::FullyDecoded));

        auto* help = page.find<QAbstractButton>("helpLink");
        QCOMPARE(help->text(), QStringLiteral("vimbokelve.org/help"));
        QTest::mouseClick(help, Qt::LeftButton);
        QCOMPARE(m_opened.urls.last(), QUrl("https://vimbokelve.org/help"));

        for (int i = 1; i <= 2; ++i) {
            QTest::mouseClick(page.find<QAbstractButton>("startTourButton"), Qt::LeftButton);
            QVERIFY(page.view->welcomeTour());
            QCOMPARE(tours, i);
            QPointer<QDialog> tour = page.view->welcomeTour();
            tour->reject();
            QTRY_VERIFY(!tour);
            QVERIFY(!page.view->welcomeTour());
        }

        QTest::mouseClick(page.find<QAbstractButton>("checkUpdatesButton"), Qt::LeftButton);
        QCOMPARE(checks, 1);

        // Without an updater or a tour the buttons do nothing.
        Page bare;
        bare.show();
        const int windows = QApplication::topLevelWidgets().size();
        QTest::mouseClick(bare.find<QAbstractButton>("checkUpdatesButton"), Qt::LeftButton);
        QTest::mouseClick(bare.find<QAbstractButton>("startTourButton"), Qt::LeftButton);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QVERIFY(!bare.view->welcomeTour());
    }

    // Every control of the page can be reached with Tab.
    void controlsTakeKeyboardFocus()
    {
        Page page;
        page.settings()->setHasSeenGraduationNudge(true);
        page.show();
        int controls = 0;
        for (QAbstractButton* button : page.view->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(page.view))
                continue;
            ++controls;
            QVERIFY2(button->focusPolicy() & Qt::TabFocus, qPrintable(button->objectName() + " " + button->text()));
        }
        for (QLineEdit* field : page.view->findChildren<QLineEdit*>()) {
            if (field->isVisibleTo(page.view))
                QVERIFY2(field->focusPolicy() & Qt::TabFocus, qPrintable(field->objectName()));
        }
        QVERIFY(controls > 20);
    }

    // Every row but the last of the About group closes with a line.
    void aboutRowDividers()
    {
        Page page;
        page.show();
        QList<bool> lines;
        for (auto* row : page.find("aboutGroup")->findChildren<SettingsRow*>())
            lines << row->showsDivider();
        QCOMPARE(lines, QList<bool>({true, true, true, true, false}));
    }
};

VK_WIDGET_TEST_MAIN(SettingsViewTest)
#include "test_settingsview.moc"
