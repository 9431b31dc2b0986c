/*
 * Drives the AI text requests against an in-process HTTP server and checks both what is sent and
 * how answers, error statuses and transport failures come back. The three API base addresses are
 * pointed at the server once, and each provider gets a standing success reply. Only the list of
 * recorded requests is emptied between tests, so a test that swaps a reply, an address or the
 * transfer timeout has to put the old value back itself, before its first check. The reply parsers
 * are also called directly, without the server.
 */
#include "platform/Endpoints.h"
#include "projects/SettingsChoices.h"
#include "services/AIService.h"
#include "support/AsyncOutcome.h"
#include "support/FakeHttpServer.h"

#include <QtTest>

namespace {
// The three success replies carry the same text in each provider's own layout, so a test can
// compare with one string whichever provider it ran.
const QByteArray anthropicOk = R"({"content":[{"type":"text","text":"Added a page"}]})";
const QByteArray openAIOk = R"({"choices":[{"message":{"role":"assistant","content":"Added a page"}}]})";
const QByteArray geminiOk = R"({"candidates":[{"content":{"parts":[{"text":"Added a page"}]}}]})";
// The model name is part of this address, not of the request body, so a change of model in the
// service needs the same change here or the route no longer matches.
const QByteArray geminiPath = "/v1beta/models/gemini-2.5-flash:generateContent";
}

class AIServiceTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    // One server serves the whole run. Routes set in initTestCase stay in place for the tests that
    // follow.
    FakeHttpServer m_server;

    // Broken JSON gives an empty object here, so a typo in an expected body shows up as a failed
    // comparison, not as a parse error.
    static QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

private Q_SLOTS:
    void initTestCase()
    {
        // This comes before the first Endpoints::set, so that configuration looked up through this
        // variable lands in the temporary folder, which is deleted together with the test object.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        for (const char* name : {"anthropicApiBase", "openaiApiBase", "geminiApiBase"})
            Endpoints::set(QLatin1String(name), m_server.baseUrl());
        m_server.on("POST", "/v1/messages", FakeHttpServer::json(200, anthropicOk));
        m_server.on("POST", "/v1/chat/completions", FakeHttpServer::json(200, openAIOk));
        m_server.on("POST", geminiPath, FakeHttpServer::json(200, geminiOk));
    }
    // Qt Test runs this before each test function and each data row, which is what lets
    // requestShape expect exactly one recorded request.
    void init() { m_server.clearRequests(); }

    void requestShape_data()
    {
        // The number picks the service call in requestShape: 0 is Anthropic, 1 is OpenAI and 2 is
        // Gemini.
        QTest::addColumn<int>("provider");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QList<QByteArray>>("headers"); // name, value, name, value…
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("anthropic") << 0 << QByteArray("/v1/messages")
                                   << QList<QByteArray>{"x-api-key", "k-1", "anthropic-version", "2023-06-01",
                                                        "Content-Type", "application/json"}
                                   << object(R"({"model":"claude-haiku-4-5-20251001","max_tokens":77,"system":"Sys", "messages":[{"role":"user","content":"Hi"}]})");
        QTest::newRow("openai") << 1 << QByteArray("/v1/chat/completions")
                                << QList<QByteArray>{"Authorization", "Bearer k-1", "Content-Type", "application/json"}
                                << object(R"({"model":"gpt-4.1-mini","max_tokens":77,"messages":[ {"role":"system","content":"Sys"},{"role":"user","content":"Hi"}]})");
        // The Gemini row has neither a model nor a token limit in its body: the model is in the
        // path, and requestGemini takes no limit.
        QTest::newRow("gemini") << 2 << geminiPath
                                << QList<QByteArray>{"x-goog-api-key", "k-1", "Content-Type", "application/json"}
                                << object(R"({"systemInstruction":{"parts":[{"text":"Sys"}]}, "contents":[{"parts":[{"text":"Hi"}]}]})");
    }
    void requestShape()
    {
        QFETCH(int, provider);
        QFETCH(QByteArray, path);
        QFETCH(QList<QByteArray>, headers);
        QFETCH(QJsonObject, body);
        const QString sys = QStringLiteral("Sys"), hi = QStringLiteral("Hi"), key = QStringLiteral("k-1");
        // The limit 77 is passed to the first two calls only and must turn up as max_tokens in
        // their bodies.
        auto outcome = runTask(provider == 0   ? AIService::requestAnthropic(sys, hi, key, 77)
                               : provider == 1 ? AIService::requestOpenAI(sys, hi, key, 77)
                                               : AIService::requestGemini(sys, hi, key));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, QStringLiteral("Added a page"));
        QCOMPARE(m_server.requests().size(), 1);
        const auto& request = m_server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, path);
        // The list holds names at even and values at odd positions: six entries give the pairs at
        // 0, 2 and 4. The bound i + 1 keeps a name without a value from reading past the end.
        for (qsizetype i = 0; i + 1 < headers.size(); i += 2)
            QCOMPARE(request.header(headers[i]), headers[i + 1]);
        // Parsed objects are compared, so key order and spacing don't matter here; the raw bytes
        // are looked at separately in the next check.
        QCOMPARE(request.json(), body);
        QVERIFY(!request.body.contains('\n')); // compact
        // A provider must not receive another provider's headers. In the OpenAI row Authorization
        // is skipped because it is listed, and the other three must be empty.
        for (const char* other : {"x-api-key", "Authorization", "x-goog-api-key", "anthropic-version"})
            if (!headers.contains(other))
                QVERIFY2(request.header(other).isEmpty(), other);
    }

    void statusToError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AIError::Kind>("kind");
        QTest::addColumn<QString>("text");
        // This body goes with several statuses on purpose. With 400 its wording decides the kind,
        // while with 429, 401 and 503 the status decides and the wording is ignored.
        const QByteArray deprecated = R"({"error":{"message":"Model DEPRECATED, use another"}})";
        const QString long250 = QString(250, QLatin1Char('a'));
        // 250 flags of two code points (four UTF-16 units) each: cut after 200 flags.
        QString flags;
        // The result is 250 × 4 = 1000 code units long, and the 200 flags that are kept take 200 ×
        // 4 = 800 of them, hence the left(800) in the row below.
        for (int i = 0; i < 250; ++i)
            flags += QStringLiteral("\U0001F1E9\U0001F1EA");
        // Building the body through QJsonDocument leaves the quoting and encoding of long or
        // non-ASCII messages to Qt.
        const auto errorBody = [](const QString& message) {
            return QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", message}}}}).toJson();
        };
        QTest::newRow("429") << 429 << deprecated << AIError::Kind::RateLimited << "";
        // A 404 means a retired model even when the message says nothing of the kind.
        QTest::newRow("404 whatever the body") << 404 << QByteArray(R"({"error":{"message":"fine"}})")
                                               << AIError::Kind::ModelDeprecated << "";
        QTest::newRow("401") << 401 << deprecated << AIError::Kind::InvalidAPIKey << "";
        QTest::newRow("400 deprecated, any case") << 400 << deprecated << AIError::Kind::ModelDeprecated << "";
        QTest::newRow("400 decommissioned") << 400 << QByteArray(R"({"error":{"message":"was decommissioned"}})")
                                            << AIError::Kind::ModelDeprecated << "";
        QTest::newRow("400 no longer available")
            << 400 << QByteArray(R"({"error":{"message":"No Longer Available"}})") << AIError::Kind::ModelDeprecated << "";
        QTest::newRow("400 own message") << 400 << QByteArray(R"({"error":{"message":"Bad Thing"}})")
                                         << AIError::Kind::RequestFailed << "Bad Thing";
        QTest::newRow("400 250 characters") << 400 << errorBody(long250) << AIError::Kind::RequestFailed
                                            << QString(200, QLatin1Char('a')) + "...";
        // The limit is inclusive: exactly 200 characters stay whole and get no dots, whereas 250
        // are cut to 200 plus "...".
        QTest::newRow("400 200 characters kept") << 400 << errorBody(QString(200, QLatin1Char('b')))
                                                 << AIError::Kind::RequestFailed << QString(200, QLatin1Char('b'));
        QTest::newRow("400 cut by user-perceived characters") << 400 << errorBody(flags) << AIError::Kind::RequestFailed
                                                              << flags.left(800) + "...";
        // Without a usable error.message string the text falls back to the status number. The two
        // rows after this one reach the same fallback with a number as message and with a message
        // outside the error object.
        QTest::newRow("422 no JSON body") << 422 << QByteArray("oops") << AIError::Kind::RequestFailed
                                          << "Request error (HTTP 422)";
        QTest::newRow("400 message of wrong type") << 400 << QByteArray(R"({"error":{"message":5}})")
                                                   << AIError::Kind::RequestFailed << "Request error (HTTP 400)";
        QTest::newRow("400 top-level message only") << 400 << QByteArray(R"({"message":"x"})")
                                                    << AIError::Kind::RequestFailed << "Request error (HTTP 400)";
        QTest::newRow("302") << 302 << QByteArray() << AIError::Kind::NetworkError << "HTTP 302";
        QTest::newRow("503") << 503 << deprecated << AIError::Kind::ServerError << "";
        QTest::newRow("500") << 500 << QByteArray() << AIError::Kind::ServerError << "";
    }
    void statusToError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(AIError::Kind, kind);
        QFETCH(QString, text);
        // Replaces the standing reply for this one row. It is restored right after the request,
        // because a failed QCOMPARE returns from the function and would leave the error reply to
        // later tests.
        m_server.on("POST", "/v1/chat/completions", FakeHttpServer::json(status, body));
        auto outcome = runTask(AIService::requestOpenAI("s", "p", "k", 10));
        m_server.on("POST", "/v1/chat/completions", FakeHttpServer::json(200, openAIOk));
        const auto error = outcome.errorAs<AIError>();
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), kind);
        QCOMPARE(error->text(), text);
        // Only the network kind has its description checked: the text "HTTP 302" becomes "Network
        // error: HTTP 302".
        if (kind == AIError::Kind::NetworkError)
            QCOMPARE(error->errorDescription(), "Network error: " + text);
    }

    void replyText_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // "!invalid" or "!json" for the errors
        QTest::newRow("anthropic trimmed") << 0 << QByteArray(R"({"content":[{"text":"\n\n  Fixed it.  \n"}]})") << "Fixed it.";
        // A blank text is a valid answer and becomes an empty string; a missing or non-string text
        // is an error.
        QTest::newRow("anthropic blank") << 0 << QByteArray(R"({"content":[{"text":" \n\t "}]})") << "";
        QTest::newRow("anthropic empty content") << 0 << QByteArray(R"({"content":[]})") << "!invalid";
        QTest::newRow("anthropic text not a string") << 0 << QByteArray(R"({"content":[{"text":3}]})") << "!invalid";
        QTest::newRow("anthropic second block ignored")
            << 0 << QByteArray(R"({"content":[{"text":"one"},{"text":"two"}]})") << "one";
        // Broken syntax raises JSONError, while well-formed JSON of the wrong shape, as in the
        // next row, raises AIError with InvalidResponse.
        QTest::newRow("not JSON") << 0 << QByteArray("<html>") << "!json";
        QTest::newRow("top-level array") << 0 << QByteArray("[]") << "!invalid";
        // Quotes and line breaks inside the text must survive, as trimming concerns only the white
        // space at its ends.
        QTest::newRow("openai") << 1 << QByteArray("{\"choices\":[{\"message\":{\"content\":\"\\\"Quoted\\\"\\nTwo lines\"}}]}")
                                << "\"Quoted\"\nTwo lines";
        QTest::newRow("openai no message") << 1 << QByteArray(R"({"choices":[{"text":"x"}]})") << "!invalid";
        QTest::newRow("openai choices not objects") << 1 << QByteArray(R"({"choices":["x"]})") << "!invalid";
        QTest::newRow("gemini first part only")
            << 2 << QByteArray(R"({"candidates":[{"content":{"parts":[{"text":"first"},{"text":"second"}]}}]})") << "first";
        QTest::newRow("gemini no candidates") << 2 << QByteArray(R"({"candidates":[]})") << "!invalid";
        QTest::newRow("gemini null content") << 2 << QByteArray(R"({"candidates":[{"content":null}]})") << "!invalid";
    }
    void replyText()
    {
        QFETCH(int, provider);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        // All three parsers need the same signature, or this conditional expression does not
        // compile.
        const auto parse = provider == 0   ? &AIService::parseAnthropicResponse
                           : provider == 1 ? &AIService::parseOpenAIResponse
                                           : &AIService::parseGeminiResponse;
        if (text == QLatin1String("!invalid")) {
            try {
                parse(body);
                // Reached only when the parser returned normally, so a row that expects an error
                // cannot pass without one.
                QFAIL("no error");
            } catch (const AIError& error) {
                QCOMPARE(error.kind(), AIError::Kind::InvalidResponse);
            }
        } else if (text == QLatin1String("!json")) {
            QVERIFY_THROWS_EXCEPTION(JSONError, parse(body));
        } else {
            QCOMPARE(parse(body), text);
        }
    }

    void prompts()
    {
        // These sizes pin the exact prompt length, so an edit of the wording has to update them.
        // QString counts UTF-16 units and the next line counts UTF-8 bytes; the difference of 4
        // comes from non-ASCII characters.
        QCOMPARE(AIService::commitDescriptionPrompt.size(), 1081);
        QCOMPARE(AIService::commitDescriptionPrompt.toUtf8().size(), 1085);
        QCOMPARE(AIService::explanationPrompt.size(), 301);
    }

    void descriptionsAndExplanations_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<bool>("explain");
        QTest::newRow("describe claude") << 0 << false;
        QTest::newRow("describe chatgpt") << 1 << false;
        QTest::newRow("describe gemini") << 2 << false;
        QTest::newRow("explain claude") << 0 << true;
        QTest::newRow("explain chatgpt") << 1 << true;
        QTest::newRow("explain gemini") << 2 << true;
    }
    void descriptionsAndExplanations()
    {
        QFETCH(int, provider);
        QFETCH(bool, explain);
        // The cast relies on the enum values being in the order claude, chatgpt, gemini, starting
        // at 0.
        const auto p = static_cast<AIProvider>(provider);
        auto outcome = runTask(explain ? AIService::explainChanges(QStringLiteral("diff"), p, QStringLiteral("key"))
                                       : AIService::generateCommitDescription(QStringLiteral("diff"), p, QStringLiteral("key")));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, QStringLiteral("Added a page"));
        const QJsonObject body = m_server.requests().last().json();
        const QString system = explain ? AIService::explanationPrompt : AIService::commitDescriptionPrompt;
        const QString user = QStringLiteral("Here are the changes:\n\ndiff");
        // The system prompt sits in a different place for each provider. Claude has a field of its
        // own for it, so the user text is message 0; ChatGPT takes it as message 0, which moves
        // the user text to message 1.
        switch (provider) {
        case 0:
            QCOMPARE(body.value("max_tokens").toInt(), 256);
            QCOMPARE(body.value("system").toString(), system);
            QCOMPARE(body.value("messages")[0]["content"].toString(), user);
            break;
        case 1:
            QCOMPARE(body.value("max_tokens").toInt(), 256);
            QCOMPARE(body.value("messages")[0]["content"].toString(), system);
            QCOMPARE(body.value("messages")[1]["content"].toString(), user);
            break;
        default:
            // Searches the raw body for any limit field. The prompt is part of that body, so a
            // prompt containing "max" would fail this check too.
            QVERIFY(!m_server.requests().last().body.contains("max"));
            QCOMPARE(body.value("systemInstruction")["parts"][0]["text"].toString(), system);
            QCOMPARE(body.value("contents")[0]["parts"][0]["text"].toString(), user);
        }
    }

    void changeTextCut_data()
    {
        QTest::addColumn<QString>("diff");
        QTest::addColumn<QString>("sent");
        const QString marker = QStringLiteral("\n\n[...diff truncated for length]");
        const QString e = QStringLiteral("e\u0301"); // one user-perceived character, two code units
        // An empty diff is still sent, leaving just the fixed introduction as user text.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("exactly 12000") << QString(12000, 'x') << QString(12000, 'x');
        QTest::newRow("12001") << QString(12001, 'x') << QString(12000, 'x') + marker;
        // These 12000 characters take 24000 code units and must stay whole, which shows that the
        // limit is not counted in code units.
        QTest::newRow("combining marks counted once") << e.repeated(12000) << e.repeated(12000);
        QTest::newRow("combining marks cut") << e.repeated(12001) << e.repeated(12000) + marker;
        QTest::newRow("emoji") << QStringLiteral("\U0001F600").repeated(12001)
                               << QStringLiteral("\U0001F600").repeated(12000) + marker;
    }
    void changeTextCut()
    {
        QFETCH(QString, diff);
        QFETCH(QString, sent);
        auto outcome = runTask(AIService::generateCommitDescription(diff, AIProvider::claude, QStringLiteral("k")));
        QVERIFY(outcome.ok());
        QCOMPARE(m_server.requests().last().json().value("messages")[0]["content"].toString(),
                 QStringLiteral("Here are the changes:\n\n") + sent);
    }

    void invalidGeminiAddressSendsNothing()
    {
        // The address is put back straight after the call, before a check can end the function,
        // since later tests need it.
        Endpoints::set(QStringLiteral("geminiApiBase"), QStringLiteral("::not an address"));
        auto outcome = runTask(AIService::requestGemini("s", "p", "k"));
        Endpoints::set(QStringLiteral("geminiApiBase"), m_server.baseUrl());
        QCOMPARE(outcome.errorAs<AIError>().value().kind(), AIError::Kind::InvalidConfiguration);
        // The error has to arise before anything is sent, so the server must have seen no request.
        QVERIFY(m_server.requests().isEmpty());
    }

    void transportFailurePassesThrough()
    {
        // With this reply the request gets no usable answer and runs into the transfer timeout.
        m_server.on("POST", "/v1/messages", FakeHttpServer::Reply{200, {}, {}, true});
        // The timeout is shared by all requests, so the short value that keeps this test quick is
        // replaced by 30 seconds as soon as the task has settled.
        Http::setTransferTimeout(std::chrono::milliseconds(150));
        auto outcome = runTask(AIService::requestAnthropic("s", "p", "k", 5));
        Http::setTransferTimeout(std::chrono::seconds(30));
        m_server.on("POST", "/v1/messages", FakeHttpServer::json(200, anthropicOk));
        // The transport error arrives with its own type and is not wrapped in an AIError.
        QCOMPARE(outcome.errorAs<URLError>().value().code(), URLError::Code::TimedOut);
    }
};

// Creates a QCoreApplication, enough for the event loop that networking needs, without a display.
// The moc include after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(AIServiceTest)
#include "test_aiservice.moc"
