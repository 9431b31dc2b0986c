// Each plain setting's stored text as the settings file gives it back: a value that is read is stored again as
// the same value, through the settings file itself.
#include "FuzzSupport.h"
#include "projects/SettingsTable.h"
#include "projects/StoredValues.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

// Takes the input through the type of every plain setting in two passes over one ini file. The
// first writes each value that parses, and after a sync the second reads the keys through a new
// QSettings and compares. Both parse the same text, so they agree on which keys must be present.
VK_FUZZ_INITIALIZE

namespace {

template <typename T> void check(QSettings& file, const char* key, const QString& text)
{
    const std::optional<T> read = StoredValues::parse<T>(QVariant(text));
    if (!read)
        return;
    // Checked before the file is involved, so a failure here lies in stored or parse.
    Fuzz::require(StoredValues::parse<T>(StoredValues::stored(*read)) == read);
    file.setValue(QLatin1String(key), StoredValues::stored(*read));
}

template <typename T> void checkBack(const QSettings& file, const char* key, const QString& text)
{
    const std::optional<T> read = StoredValues::parse<T>(QVariant(text));
    // A text the type rejects was not written, so its key is not looked up.
    if (read)
        Fuzz::require(StoredValues::parse<T>(file.value(QLatin1String(key))) == read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("values.ini"));
    const QString text = Fuzz::text(data, size);
    // Keys written for the previous input would otherwise still be there.
    QFile::remove(path);
    {
        QSettings file(path, QSettings::IniFormat);
#define VK_CHECK(Type, get, set, key, fallback, accepts) check<Type>(file, key, text);
        VK_PLAIN_SETTINGS(VK_CHECK)
#undef VK_CHECK
        file.sync();
        Fuzz::require(file.status() == QSettings::NoError);
    }
    const QSettings file(path, QSettings::IniFormat);
#define VK_CHECK_BACK(Type, get, set, key, fallback, accepts) checkBack<Type>(file, key, text);
    VK_PLAIN_SETTINGS(VK_CHECK_BACK)
#undef VK_CHECK_BACK
    return 0;
}
