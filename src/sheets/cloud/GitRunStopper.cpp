/*
 * Stops the git runs in one folder at once and again every 200 ms until finish(), catching runs
 * that start in between.
 */
#include "sheets/cloud/GitRunStopper.h"

#include "git/GitFolderRuns.h"

GitRunStopper::GitRunStopper(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, [this] { GitService::stopRunsIn(m_folder); });
}

void GitRunStopper::stop(const QString& folder)
{
    m_folder = folder;
    GitService::stopRunsIn(m_folder);
    m_timer.start();
}

void GitRunStopper::finish()
{
    m_timer.stop();
}
