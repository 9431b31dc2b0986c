#pragma once
#include <QObject>
#include <QString>

// Shows a folder in the desktop's file manager: org.freedesktop.FileManager1.ShowItems on the session bus with
// the folder as a file URL, else opening the folder itself through the desktop. The answer is not awaited by
// the caller; finished() tells when the request has gone one way or the other.
class FileManager : public QObject {
    Q_OBJECT
public:
    static FileManager& shared();

    void showFolder(const QString& path);

    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* objectPath = "/org/freedesktop/FileManager1";

Q_SIGNALS:
    // viaFileManager: the file manager took the request; false when the folder was opened instead.
    void finished(bool viaFileManager);

private:
    using QObject::QObject;
};
