#pragma once
// What the suggest-a-change tests share: a project whose work waits on a side branch, and the shared objects
// pointed at the code host and AI fakes.
#include "design/AppContext.h"
#include "design/AppObjects.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "support/FakeHttpServer.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/UrlCatcher.h"

#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

// A project folder whose cloud copy (`repoName` on `host`, under "team/") holds main, with the work "idea/logo",
// which adds a logo, checked out.
struct SuggestProject {
    GitFixture repo;
    QString repoName;
    QString remoteURL;
    QString workTip;

    explicit SuggestProject(TestEnv::Host host = TestEnv::Host::GitHub)
        : repoName(TestEnv::uniqueName(QStringLiteral("suggest")))
        , remoteURL(TestEnv::createHttpsRepo(serverName(), host))
    {
        repo.commitFile(QStringLiteral("index.html"), "<h1>Hi</h1>\n", QStringLiteral("First"));
        repo.addRemote(QStringLiteral("origin"), remoteURL);
        repo.run(TestEnv::gitCredentialArgs() + QStringList{"push", "-q", "origin", "main"});
        repo.switchToNew(QStringLiteral("idea/logo"));
        workTip = repo.commitFile(QStringLiteral("logo.svg"), "<svg/>\n", QStringLiteral("Add logo"));
    }
    QString serverName() const { return QStringLiteral("team/") + repoName; }
};

// The base of a test class: the shared objects with their settings loaded, both code hosts' interfaces at
// `m_api` and the AI's at `m_ai`, and the web pages the program opens caught in `m_pages`.
class SuggestChangeFixture {
protected:
    FakeHttpServer m_api;
    FakeHttpServer m_ai;
    std::unique_ptr<AppObjects> m_objects;
    UrlCatcher m_pages{{QStringLiteral("https")}};

    AppContext& context() { return m_objects->context(); }
    AppSettings& settings() { return *context().settings; }

    // For initTestCase.
    void setUpFixture()
    {
        TestEnv::isolateProcess();
        TestEnv::require("VK_DBUS_ADDRESS");
        TestEnv::pointCodeHostsAt(m_api.baseUrl());
        Endpoints::set(QStringLiteral("anthropicApiBase"), m_ai.baseUrl());
        m_objects = std::make_unique<AppObjects>();
        QVERIFY(QCoro::waitFor(settings().whenLoaded(std::chrono::seconds(5))));
    }

    // For init: no routes, requests or opened pages; each host's token is the server's (a test that gives one
    // host another token checks that it never reaches the other).
    void resetFixture()
    {
        m_api.clearRoutes();
        m_api.clearRequests();
        m_ai.clearRoutes();
        m_ai.clearRequests();
        m_pages.urls.clear();
        settings().setGithubToken(TestEnv::gitToken());
        settings().setBitbucketToken(TestEnv::gitToken());
    }
};
