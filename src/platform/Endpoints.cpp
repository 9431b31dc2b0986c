#include "platform/Endpoints.h"

#include "platform/UserDefaults.h"

namespace Endpoints {
namespace {
QString value(const char* name, const char* fallback)
{
    const QString v = UserDefaults::open()->value(QStringLiteral("vimbokelve.endpoints.") + QLatin1String(name)).toString();
    return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}
}

QString githubWebHost() { return value("githubWebHost", "github.com"); }
QString bitbucketWebHost() { return value("bitbucketWebHost", "bitbucket.org"); }
QString githubApiBase() { return value("githubApiBase", "https://api.github.com"); }
QString bitbucketApiBase() { return value("bitbucketApiBase", "https://api.bitbucket.org/2.0"); }
QString anthropicApiBase() { return value("anthropicApiBase", "https://api.anthropic.com"); }
QString openaiApiBase() { return value("openaiApiBase", "https://api.openai.com"); }
QString geminiApiBase() { return value("geminiApiBase", "https://generativelanguage.googleapis.com"); }

QString helpPage() { return QStringLiteral("https://vimbokelve.org/help"); }

void set(const QString& name, const QString& v)
{
    auto settings = UserDefaults::open();
    const QString key = QStringLiteral("vimbokelve.endpoints.") + name;
    if (v.isEmpty())
        settings->remove(key);
    else
        settings->setValue(key, v);
    settings->sync();
}
}
