/*
 * Looks up service addresses in the user defaults on each call, so a change made through set()
 * shows at the next lookup. API addresses pass through isAcceptedApiBase() on the way out, while
 * web hosts are bare names and are returned unchecked.
 */
#include "platform/Endpoints.h"

#include "platform/UserDefaults.h"

#include <QUrl>
#include <atomic>

namespace Endpoints {
namespace {
// Atomic, so that the switch can be thrown on one thread while others look up addresses.
std::atomic<bool> loopbackHttp{false};

QString value(const char* name, const char* fallback)
{
    const QString v = UserDefaults::open()->value(QStringLiteral("vimbokelve.endpoints.") + QLatin1String(name)).toString();
    return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}

// An API address: a value that may carry a token elsewhere or in the clear is no address at all.
QString apiBase(const char* name, const char* fallback)
{
    const QString v = value(name, fallback);
    return isAcceptedApiBase(v) ? v : QString();
}
}

void allowLoopbackHttp(bool allowed)
{
    loopbackHttp = allowed;
}

bool isAcceptedApiBase(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host().toLower();
    return loopbackHttp && url.scheme() == QLatin1String("http")
        && (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost"));
}

QString githubWebHost() { return value("githubWebHost", "github.com"); }
QString bitbucketWebHost() { return value("bitbucketWebHost", "bitbucket.org"); }
QString githubApiBase() { return apiBase("githubApiBase", "https://api.github.com"); }
QString bitbucketApiBase() { return apiBase("bitbucketApiBase", "https://api.bitbucket.org/2.0"); }
QString anthropicApiBase() { return apiBase("anthropicApiBase", "https://api.anthropic.com"); }
QString openaiApiBase() { return apiBase("openaiApiBase", "https://api.openai.com"); }
QString geminiApiBase() { return apiBase("geminiApiBase", "https://generativelanguage.googleapis.com"); }

QString helpPage() { return QStringLiteral("https://vimbokelve.org/help"); }

// Stores the value without checking it; an unacceptable API address makes its getter return an
// empty string. Clearing the override brings the default back.
void set(const QString& name, const QString& v)
{
    auto settings = UserDefaults::open();
    const QString key = QStringLiteral("vimbokelve.endpoints.") + name;
    if (v.isEmpty())
        settings->remove(key);
    else
        settings->setValue(key, v);
    UserDefaults::save(*settings);
}
}
