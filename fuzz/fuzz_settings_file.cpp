// The settings file as the application reads it at start: the project list, its groups, the service addresses.
#include "FuzzSupport.h"
#include "platform/Endpoints.h"
#include "platform/UserDefaults.h"
#include "projects/ProjectStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = [] {
        const QString file = UserDefaults::open()->fileName();
        QDir().mkpath(QFileInfo(file).path());
        return file;
    }();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(Fuzz::bytes(data, size));
    }
    // Quiet: a list that can't be decoded is reported on standard output.
    static std::FILE* const quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    {
        // Either the list (or its backup) is read, or the sentence for the person is there and the list is empty.
        ProjectStore store;
        Fuzz::require(!store.loadError() || store.projects().isEmpty());
    }
    for (const QString& address : {Endpoints::githubApiBase(), Endpoints::bitbucketApiBase(), Endpoints::anthropicApiBase(),
                                   Endpoints::openaiApiBase(), Endpoints::geminiApiBase()})
        Fuzz::require(address.isEmpty() || Endpoints::isAcceptedApiBase(address));
    Endpoints::githubWebHost();
    Endpoints::bitbucketWebHost();
    return 0;
}
