#pragma once
// The GitHub REST fake of the interface tests, with the program's GitHub settings pointed at it.
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "platform/Endpoints.h"

#include <QRegularExpression>
#include <QtTest>

class GitHubFake : public FakeHttpServer {
public:
    // For initTestCase: an isolated process whose GitHub is this fake, on the web host github.com, and whose AI
    // interface is `ai` when given. A Qt warning fails the set-up.
    void setUp(const FakeHttpServer* ai = nullptr)
    {
        TestEnv::isolateProcess();
        Endpoints::set(QStringLiteral("githubWebHost"), QStringLiteral("github.com"));
        Endpoints::set(QStringLiteral("githubApiBase"), baseUrl());
        if (ai)
            Endpoints::set(QStringLiteral("anthropicApiBase"), ai->baseUrl());
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }
};
