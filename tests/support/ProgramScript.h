#pragma once
#include <QFile>
#include <QString>

// Writes an executable shell script (for hooks, filters and the like a test repository names).
inline bool writeProgram(const QString& path, const QByteArray& body)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body) < 0)
        return false;
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
