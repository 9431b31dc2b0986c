#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QPointer>
#include <atomic>

#include <unistd.h>

namespace UserDefaults {
namespace {

// A name beside `path` that no earlier run or other settings object uses.
QString besidePath(const QString& path, const char* what)
{
    static std::atomic<int> counter{0};
    return path + QStringLiteral(".%1-%2-%3").arg(QLatin1String(what)).arg(::getpid()).arg(++counter);
}

// True when the file at `path` holds exactly the keys and values of `expected`. Read through a name of its own,
// so that no cached copy of the settings stands in for what is on disk.
bool holdsTheSame(const QString& path, const QSettings& expected)
{
    const QString check = besidePath(path, "check");
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(check).constData()) != 0)
        return false;
    bool same = true;
    {
        QSettings written(check, QSettings::IniFormat);
        const QStringList keys = expected.allKeys();
        same = written.status() == QSettings::NoError && written.allKeys().size() == keys.size();
        // Read back, a number or a truth value is text: compared as text.
        for (qsizetype i = 0; same && i < keys.size(); ++i) {
            const QVariant mine = expected.value(keys[i]);
            const QVariant back = written.value(keys[i]);
            same = mine == back
                || (mine.canConvert<QString>() && back.canConvert<QString>() && mine.toString() == back.toString());
        }
    }
    ::unlink(QFile::encodeName(check).constData());
    return same;
}

} // namespace

std::unique_ptr<QSettings> open()
{
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("vimbokelve"), QStringLiteral("vimbokelve"));
    // Only the person's own file: what it holds is what a save writes and checks.
    settings->setFallbacksEnabled(false);
    return settings;
}

bool save(QSettings& settings)
{
    const QString path = settings.fileName();
    const QByteArray encoded = QFile::encodeName(path);
    // The file as it is now stays reachable under a second name until the new one is known to be whole.
    const QString kept = besidePath(path, "kept");
    const QByteArray keptName = QFile::encodeName(kept);
    const bool existed = QFileInfo::exists(path);
    const bool keeping = existed && ::link(encoded.constData(), keptName.constData()) == 0;
    settings.sync();
    // Judged by what the file holds now: the object's status keeps the first error it ever met, so after one
    // failed save it would condemn every later one.
    const bool saved = holdsTheSame(path, settings);
    if (keeping) {
        // Put back unless the file is whole; when nothing was written, both names are the same file and the
        // rename leaves the second one, which goes too.
        if (!saved)
            ::rename(keptName.constData(), encoded.constData());
        ::unlink(keptName.constData());
    }
    writeWatch()->tell(saved);
    return saved;
}

void WriteWatch::tell(bool saved)
{
    if (saved) {
        m_untold = false; // everything held in memory is on disk now
        return;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&WriteWatch::notSaved)))
        Q_EMIT notSaved();
    else
        m_untold = true;
}

void WriteWatch::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&WriteWatch::notSaved) && m_untold.exchange(false))
        QMetaObject::invokeMethod(this, &WriteWatch::notSaved, Qt::QueuedConnection);
}

WriteWatch* writeWatch()
{
    static QPointer<WriteWatch> watch;
    if (!watch)
        watch = new WriteWatch(QCoreApplication::instance());
    return watch;
}

} // namespace UserDefaults
