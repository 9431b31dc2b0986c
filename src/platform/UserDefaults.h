#pragma once
#include <QObject>
#include <QSettings>
#include <memory>

// The user-defaults store: an INI file in the XDG config folder ($XDG_CONFIG_HOME/vimbokelve/vimbokelve.ini),
// keys kept verbatim ("vimbokelve.…").
namespace UserDefaults {
std::unique_ptr<QSettings> open();

// Writes the settings' changes to their file as a checked write: the file is replaced only by a complete one
// (its content read back and compared with what was written); when that fails the old file is kept, false is
// returned and writeWatch() tells. Use instead of QSettings::sync(), which can leave a file cut short on a full
// disk and still report success.
bool save(QSettings& settings);

// Tells when the settings file could not be written: once, until a write succeeds again.
class WriteWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void notSaved();
};
WriteWatch* writeWatch();
} // namespace UserDefaults
