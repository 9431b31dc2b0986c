// The update feed, as a server of any kind may answer.
#include "FuzzSupport.h"
#include "platform/UpdateChecker.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json = Fuzz::bytes(data, size);
    if (const std::optional<UpdateInfo> info = UpdateChecker::parseFeed(json)) {
        // Only an https page and a version of dotted numbers get through.
        Fuzz::require(info->page.scheme() == QLatin1String("https"));
        Fuzz::require(UpdateChecker::compareVersions(info->version, info->version) == 0);
    }
    // Comparing two versions either way gives opposite answers.
    const QList<QByteArray> halves = json.split('\n');
    if (halves.size() >= 2) {
        const QString a = QString::fromUtf8(halves[0]);
        const QString b = QString::fromUtf8(halves[1]);
        const std::optional<int> ab = UpdateChecker::compareVersions(a, b);
        const std::optional<int> ba = UpdateChecker::compareVersions(b, a);
        Fuzz::require(ab.has_value() == ba.has_value());
        if (ab)
            Fuzz::require((*ab > 0) == (*ba < 0) && (*ab == 0) == (*ba == 0));
    }
    return 0;
}
