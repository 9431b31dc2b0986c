// What a token run and a read take from the repository's settings (git's `config --show-scope -z` listing), and
// the credential step's request.
#include "FuzzSupport.h"
#include "git/CredentialChannel.h"
#include "git/GitRemote.h"
#include "git/GitStatus.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray listing = Fuzz::bytes(data, size);
    const auto overrides = GitService::tokenRunOverrides(listing, QStringLiteral("https://h.example:1/r.git"));
    if (overrides) {
        // Only settings of the kinds a token run neutralises are given again.
        for (const auto& [key, value] : *overrides)
            Fuzz::require(key.startsWith(QLatin1String("http.")) || key.startsWith(QLatin1String("credential."))
                          || key.startsWith(QLatin1String("core.")));
    }
    // Every filter setting comes as "-c" and one "filter.<driver>.<part>=" setting.
    const QStringList filtersOff = GitService::repositoryFiltersOff(listing);
    Fuzz::require(filtersOff.size() % 2 == 0);
    for (qsizetype i = 0; i < filtersOff.size(); i += 2)
        Fuzz::require(filtersOff[i] == QLatin1String("-c") && filtersOff[i + 1].startsWith(QLatin1String("filter.")));

    // The token goes out only for the host and over https, on lines of its own.
    const GitService::CredentialChannel::Answer answer{QStringLiteral("h.example"), QStringLiteral("x-access-token"),
                                                       QStringLiteral("secret")};
    const QByteArray reply = GitService::CredentialChannel::reply(listing, "n0", answer);
    if (!reply.isEmpty()) {
        Fuzz::require(listing.contains("nonce=n0") && listing.contains("protocol=https"));
        Fuzz::require(reply.endsWith("password=secret\n"));
    }
    return 0;
}
