#pragma once
#include <QString>
#include <QTemporaryDir>

// A small tmpfs of its own (the tests run as root), unmounted when the object goes. fill() writes a padding file
// until no byte more fits, so that every later write fails with "No space left on device".
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Takes every free byte; false when the disk could not be filled.
    bool fill();
    // Gives back what fill() took.
    bool makeRoom();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};
