#pragma once
#include <QObject>
#include <QString>

class QSocketNotifier;

// Events of one folder itself (not its tree): entries created, deleted or moved in it, and the folder being
// deleted or moved. Delivered on the thread that owns the object.
class FolderEvents : public QObject {
    Q_OBJECT
public:
    explicit FolderEvents(QObject* parent = nullptr);
    ~FolderEvents() override;

    // Starts watching `path`; false (and nothing watched) when the folder cannot be opened for events.
    bool open(const QString& path);
    // Stops watching and closes the descriptor; safe to call more than once.
    void close();
    // The open descriptor, or -1.
    int fileDescriptor() const { return m_fd; }

Q_SIGNALS:
    // One or more events arrived.
    void changed();

private:
    void drain();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
