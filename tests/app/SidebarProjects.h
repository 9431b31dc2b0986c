#pragma once
#include "projects/Project.h"

#include <QDateTime>
#include <QUuid>

// A project of the sidebar tests: a fresh id, the name and folder given, made a day ago.
inline Project makeProject(const QString& name, const QString& path)
{
    Project p;
    p.id = QUuid::createUuid();
    p.name = name;
    p.path = path;
    p.createdAt = QDateTime::currentDateTimeUtc().addDays(-1);
    return p;
}
