// The collaborators sheet against the GitHub REST fake: loading every page, inviting (new, already there,
// refused, names that must never be sent), removing after the confirmation, and projects not on GitHub.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "support/GitHubFake.h"
#include "design/StyledButton.h"
#include "sheets/cloud/ShareProjectSheet.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"

#include <QLineEdit>
#include "design/Alert.h"
#include <QPushButton>

namespace {

// Builds one page of the collaborators answer. The login equal to owner gets the admin permission,
// which the sheet shows as the owner badge; with the default empty owner, none of the named people
// is an admin.
FakeHttpServer::Reply people(const QStringList& logins, const QString& owner = {})
{
    QJsonArray list;
    for (const QString& login : logins)
        list.append(QJsonObject{{"login", login}, {"permissions", QJsonObject{{"admin", login == owner}}}});
    return FakeHttpServer::json(200, QJsonDocument(list).toJson());
}

// The query string is part of the registered path, so each page needs its own reply. The invite
// test also expects this exact address when the list is read again.
const QByteArray kList = "/repos/ann/site/collaborators?per_page=100&page=1";

// A missing label and a hidden one both give an empty string. Visibility is asked relative to the
// sheet, so the answer doesn't depend on the sheet itself being on screen.
QString shown(QWidget* sheet, const char* name)
{
    auto* label = sheet->findChild<QLabel*>(QLatin1String(name));
    return label && label->isVisibleTo(sheet) ? label->text() : QString();
}

// Takes the logins from the rows' object names, so "collaborator:ann" gives "ann". The order is
// that of the widgets in the object tree, not their position on screen.
QStringList rowLogins(QWidget* sheet)
{
    QStringList logins;
    for (QWidget* row : sheet->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^collaborator:"))))
        logins << row->objectName().mid(QStringLiteral("collaborator:").size());
    return logins;
}

// Keeps the reads as well, unlike a list of writes, because the tests check whether the
// collaborators are read again. Bodies are left out.
QByteArrayList requestLines(const FakeHttpServer& server)
{
    QByteArrayList lines;
    for (const auto& request : server.requests())
        lines << request.method + ' ' + request.path;
    return lines;
}

} // namespace

// Each test registers replies, opens a sheet through openSheet() and waits for the loading state
// to clear where it needs the rows. Tests that compare requests after an action first clear those
// made by the opening.
class ShareSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_api.setUp(); }

    // New app objects for each test keep settings from carrying over. The token set here is the
    // one expected in the Authorization header.
    void init()
    {
        m_api.reset();
        m_objects = std::make_unique<AppObjects>();
        m_objects->context().settings->setGithubToken(QStringLiteral("tok-1"));
    }

    void loadsEveryPageInTheHostsOrder()
    {
        QStringList many;
        for (int i = 0; i < 100; ++i)
            many << QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
        // The first page is exactly full: ann and p000 to p098 make 100 entries, the same as
        // per_page. A full page means there may be more, so the sheet has to ask for page 2, whose
        // two people bring the total to 102.
        m_api.on("GET", kList, people(QStringList{QStringLiteral("ann")} + many.mid(0, 99), QStringLiteral("ann")));
        m_api.on("GET", "/repos/ann/site/collaborators?per_page=100&page=2", people({QStringLiteral("zed"), QStringLiteral("amy")}));
        auto sheet = openSheet();
        // openSheet() doesn't wait, so the loading state can be seen here before any reply has
        // been handled.
        QVERIFY(sheet->isLoadingCollaborators());
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("loadingCollaborators"))->isVisibleTo(sheet.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingCollaborators(), TestSupport::gitWaitMs);
        const QStringList rows = rowLogins(sheet.get());
        QCOMPARE(rows.size(), 102);
        QCOMPARE(rows.first(), QStringLiteral("ann"));
        // Zed comes before amy in the reply, so this would fail if the sheet sorted the names.
        QCOMPARE(rows.mid(100), (QStringList{QStringLiteral("zed"), QStringLiteral("amy")}));
        // The owner has a badge and no Remove button; everyone else has one.
        QWidget* owner = sheet->findChild<QWidget*>(QStringLiteral("collaborator:ann"));
        QVERIFY(owner->findChild<QWidget*>(QStringLiteral("ownerBadge")));
        QVERIFY(!owner->findChild<StyledButton*>(QStringLiteral("removeButton")));
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("collaborator:amy"))->findChild<StyledButton*>(QStringLiteral("removeButton")));
        QCOMPARE(m_api.requests().first().header("Authorization"), QByteArray("Bearer tok-1"));
    }

    void projectNotOnGitHub_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::newRow("not shared") << QString();
        QTest::newRow("bitbucket") << "https://bitbucket.org/team/site.git";
        // The path is the same ann/site as in the GitHub address, so it is the host that decides.
        QTest::newRow("another host") << "https://example.com/ann/site.git";
    }

    void projectNotOnGitHub()
    {
        QFETCH(QString, remote);
        auto sheet = openSheet(remote.isEmpty() ? std::nullopt : std::optional<QString>(remote));
        QVERIFY(!sheet->isOnGitHub());
        QVERIFY(!sheet->isLoadingCollaborators());
        QCOMPARE(shown(sheet.get(), "githubOnlyNote"), QStringLiteral("Inviting people works for projects backed up to GitHub."));
        // The invite controls must not exist at all here; hiding them wouldn't be enough.
        QVERIFY(!sheet->findChild<QLineEdit*>(QStringLiteral("inviteUsername")));
        QVERIFY(!sheet->findChild<StyledButton*>(QStringLiteral("inviteButton")));
        QVERIFY(!sheet->errorMessage());
        QVERIFY(m_api.requests().isEmpty());
    }

    // One row for each outcome of an invite. Where putPath is empty the status is 0 and unused,
    // because the name must be turned down before anything is sent.
    void invite_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");        // the host's answer to the PUT
        QTest::addColumn<QByteArray>("putPath"); // empty: nothing may be sent
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("fieldAfter");
        const QByteArray base = "/repos/ann/site/collaborators/";
        // Spaces and tabs around the name are removed before it goes into the path and the
        // message.
        QTest::newRow("new person") << " \tbob\t " << 201 << base + "bob" << "Invite sent to @bob." << "" << "";
        // A single leading @ is taken off. In the "two @" row below one @ is left over after that,
        // and the name is refused.
        QTest::newRow("leading @") << "@bob" << 201 << base + "bob" << "Invite sent to @bob." << "" << "";
        // A 204 means there was nothing to invite to, and the sheet reports it as a success with
        // its own wording.
        QTest::newRow("already has access") << "cy" << 204 << base + "cy" << "@cy already has access." << "" << "";
        // Just the start of the message is given, since the test compares it as a prefix and the
        // reason after the colon comes from the failed request.
        QTest::newRow("refused") << "dee" << 403 << base + "dee" << ""
                                 << QString::fromUtf16(u"Couldn’t invite @dee: ") << "dee";
        const QString notAName = QString::fromUtf16(u": that isn’t a GitHub user name.");
        // Put into the request path as typed, this name would lead to a different address, and the
        // next one would add a query to it. Both must be stopped by the check of the name.
        QTest::newRow("path") << "../../user" << 0 << QByteArray() << "" << QString::fromUtf16(u"Couldn’t invite @../../user") + notAName << "../../user";
        QTest::newRow("query") << "a?permission=admin" << 0 << QByteArray() << "" << QString::fromUtf16(u"Couldn’t invite @a?permission=admin") + notAName << "a?permission=admin";
        QTest::newRow("two @") << "@@bob" << 0 << QByteArray() << "" << QString::fromUtf16(u"Couldn’t invite @@bob") + notAName << "@@bob";
        QTest::newRow("slash") << "bob/x" << 0 << QByteArray() << "" << QString::fromUtf16(u"Couldn’t invite @bob/x") + notAName << "bob/x";
        QTest::newRow("leading hyphen") << "-bob" << 0 << QByteArray() << "" << QString::fromUtf16(u"Couldn’t invite @-bob") + notAName << "-bob";
    }

    void invite()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QByteArray, putPath);
        QFETCH(QString, success);
        QFETCH(QString, error);
        QFETCH(QString, fieldAfter);
        m_api.on("GET", kList, people({QStringLiteral("ann")}, QStringLiteral("ann")));
        // A reply is registered just for the rows that expect a PUT. A 201 carries an empty JSON
        // object, the other statuses have no body.
        if (!putPath.isEmpty())
            m_api.on("PUT", putPath, FakeHttpServer::Reply{status, status == 201 ? QByteArray("{}") : QByteArray(), {}, false});
        auto sheet = openSheet();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingCollaborators(), TestSupport::gitWaitMs);
        // Drops the reads made on opening, so the comparison at the end covers the invite alone.
        m_api.clearRequests();
        auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("inviteUsername"));
        field->insert(typed); // pasted: Tab keys would move the focus on
        QTest::keyClick(field, Qt::Key_Return);
        // Both states have to clear: a successful invite starts another read of the list, and the
        // test must not look at the requests before that has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isInviting() && !sheet->isLoadingCollaborators(), TestSupport::gitWaitMs);
        QCOMPARE(sheet->successMessage().value_or(QString()), success);
        // Every text starts with an empty string, so this check says nothing for rows without an
        // error. The next line makes sure that those have no message at all.
        QVERIFY2(sheet->errorMessage().value_or(QStringLiteral("")).startsWith(error), qPrintable(sheet->errorMessage().value_or("-")));
        QCOMPARE(sheet->errorMessage().has_value(), !error.isEmpty());
        // Empty after a success, ready for the next name; after a failure the typed text stays so
        // it can be corrected.
        QCOMPARE(field->text(), fieldAfter);
        QByteArrayList expected;
        if (!putPath.isEmpty())
            expected << "PUT " + putPath;
        // This includes the person who already had access, so the expected lines are the PUT and
        // then the GET. A refused invite expects the PUT alone, and a refused name expects
        // nothing.
        if (!success.isEmpty())
            expected << "GET " + kList; // the list is read again
        QCOMPARE(requestLines(m_api), expected);
    }

    void blankNameInvitesNobody()
    {
        auto sheet = openSheet();
        auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("inviteUsername"));
        auto* button = sheet->findChild<StyledButton*>(QStringLiteral("inviteButton"));
        QVERIFY(!button->isEnabled());
        QTest::keyClicks(field, QStringLiteral(" \t "));
        QVERIFY(!button->isEnabled());
        // Return reaches the field even though the button is disabled, so the blank check has to
        // hold on this way in too.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("x"));
        QVERIFY(button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingCollaborators(), TestSupport::gitWaitMs);
        // Reads from the opening are allowed; any other method would mean that an invite was sent.
        for (const auto& request : m_api.requests())
            QCOMPARE(request.method, QByteArray("GET"));
    }

    void removeAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("error");
        // The status is never used in this row, because no DELETE may be sent.
        QTest::newRow("cancelled") << false << 204 << "" << "";
        QTest::newRow("removed") << true << 204 << "@bob has been removed." << "";
        QTest::newRow("refused") << true << 403 << "" << QString::fromUtf16(u"Couldn’t remove @bob: ");
    }

    // Clicks Remove in bob's row, answers the alert with the button the row asks for, then checks
    // the messages and the requests. The cancelled case ends early, once the alert is gone.
    void removeAsksFirst()
    {
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QString, success);
        QFETCH(QString, error);
        m_api.on("GET", kList, people({QStringLiteral("ann"), QStringLiteral("bob")}, QStringLiteral("ann")));
        m_api.on("DELETE", "/repos/ann/site/collaborators/bob", FakeHttpServer::Reply{status, {}, {}, false});
        auto sheet = openSheet();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingCollaborators(), TestSupport::gitWaitMs);
        m_api.clearRequests();
        QWidget* row = sheet->findChild<QWidget*>(QStringLiteral("collaborator:bob"));
        QTest::mouseClick(row->findChild<StyledButton*>(QStringLiteral("removeButton")), Qt::LeftButton);
        Alert* box = nullptr;
        // The alert is polled for because it may appear after the click has returned. The
        // assignment inside the condition keeps the pointer that was found for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT((box = sheet->findChild<Alert*>(QStringLiteral("confirmRemoval"))),
                                 TestSupport::gitWaitMs);
        QCOMPARE(box->text(), QStringLiteral("Remove bob from this project?"));
        QCOMPARE(box->informativeText(), QStringLiteral("They will lose access to the project on GitHub."));
        QVERIFY(m_api.requests().isEmpty()); // nothing before the answer
        QAbstractButton* answer = nullptr;
        // The answer is picked by its visible text, so a changed button label ends the test at the
        // check after the loop.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == (confirm ? QStringLiteral("Remove") : QStringLiteral("Cancel")))
                answer = b;
        QVERIFY(answer);
        answer->click();
        if (!confirm) {
            QTRY_VERIFY_WITH_TIMEOUT(!sheet->findChild<Alert*>(QStringLiteral("confirmRemoval")),
                                     TestSupport::gitWaitMs);
            QVERIFY(m_api.requests().isEmpty());
            return;
        }
        // Waits for an outcome first. The list isn't loading right after the answer, so waiting
        // for that alone could end before the DELETE was answered.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->successMessage() || sheet->errorMessage(), TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingCollaborators(), TestSupport::gitWaitMs);
        QCOMPARE(sheet->successMessage().value_or(QString()), success);
        QVERIFY(sheet->errorMessage().value_or(QStringLiteral("")).startsWith(error));
        // Looks at the first request alone, which leaves room for the list being read again
        // afterwards.
        QCOMPARE(requestLines(m_api).first(), QByteArray("DELETE /repos/ann/site/collaborators/bob"));
        if (!error.isEmpty())
            QVERIFY(rowLogins(sheet.get()).contains(QStringLiteral("bob"))); // the row stays
    }

private:
    // Returns right after showing the sheet, so a test can look at the loading state or wait for
    // it to end. Passing nullopt gives a project that has no remote and isn't marked as synced.
    std::unique_ptr<ShareProjectSheet> openSheet(std::optional<QString> remote = QStringLiteral("https://github.com/ann/site.git"))
    {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        project.remoteURL = remote;
        project.isSynced = remote.has_value();
        auto sheet = std::make_unique<ShareProjectSheet>(m_objects->context(), project);
        // The returned unique_ptr owns the sheet, so closing it must not delete it as well.
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        sheet->show();
        return sheet;
    }

    // Declared before the app objects, so it is destroyed after them and is still there while they
    // shut down.
    GitHubFake m_api;
    std::unique_ptr<AppObjects> m_objects;
};

VK_WIDGET_TEST_MAIN(ShareSheetTest)
#include "test_sharesheet.moc"
