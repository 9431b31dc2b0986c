#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

// A person's Stop for work that runs git in one folder: the runs there are stopped at once, and so is each run
// that starts there until the work has ended (a flow runs several one after another).
class GitRunStopper : public QObject {
public:
    explicit GitRunStopper(QObject* parent);

    void stop(const QString& folder);
    // The work ended: runs that start later are left alone.
    void finish();
    bool isStopping() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QString m_folder;
};
