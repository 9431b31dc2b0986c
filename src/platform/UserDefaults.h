#pragma once
#include <QObject>
#include <QSettings>
#include <atomic>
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

// Tells each time the settings file could not be written. A failure while nothing listens is kept and told
// (from the event loop) once something connects, unless a later write saved everything first.
class WriteWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void tell(bool saved);
Q_SIGNALS:
    void notSaved();

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    std::atomic<bool> m_untold{false};
};
WriteWatch* writeWatch();
} // namespace UserDefaults
