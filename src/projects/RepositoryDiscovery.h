#pragma once
#include <QString>
#include <QStringList>

// The repository folders one or two levels below `folder` (never `folder` itself), sorted by folder name
// without regard to case. Hidden folders and dependency or build folders are not looked into. Never fails.
QStringList discoverRepositories(const QString& folder);
