/*
 * Keeps secrets as keyring items through QtKeychain jobs. Each operation builds a job for the
 * current service name and the account, awaits it in run() and only then reads its error and data.
 * The service name is shared by all operations and read when a job is made, so it has to be set
 * before the first one.
 */
#include "platform/KeychainHelper.h"


#include <QStringDecoder>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {
QString& service()
{
    static QString name = QStringLiteral("org.vimbokelve.VimboKelve");
    return name;
}

// The coroutine may be resumed from inside the job's own finished signal, where deleting the job
// at once would destroy an object that is still emitting.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename Job> using JobPtr = std::unique_ptr<Job, DeleteLater>;

template <typename Job> JobPtr<Job> makeJob(const QString& account)
{
    JobPtr<Job> job(new Job(service()));
    // The caller reads the error and data after the job has finished, so the JobPtr owns it, not
    // the job itself.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

// Starts the job and resumes when it has finished.
QCoro::Task<> run(QKeychain::Job* job)
{
    // A job may finish inside start(). Awaiting a signal that has already been emitted would never
    // resume.
    bool finished = false;
    const auto connection = QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(connection);
}
}

namespace KeychainHelper {
QString serviceName()
{
    return service();
}

void setServiceName(const QString& name)
{
    service() = name;
}

QCoro::Task<std::optional<QString>> load(QString account)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(account);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    const QByteArray bytes = job->binaryData();
    // Stateless makes a sequence cut off at the end an error instead of input held back for a next
    // call. The conversion to QString runs the decoder, so hasError() is asked after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<bool> save(QString secret, QString account)
{
    const QByteArray bytes = secret.toUtf8();
    if (QString::fromUtf8(bytes) != secret)
        co_return false; // lone surrogates: not representable as UTF-8
    auto job = makeJob<QKeychain::WritePasswordJob>(account);
    job->setTextData(secret);
    co_await run(job.get());
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> remove(QString account)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(account);
    co_await run(job.get());
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}
}
