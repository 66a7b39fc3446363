#include "platform/Keychain.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace tanvo {
namespace {

// Runs a keychain job to its end on a local event loop and tells whether it succeeded.
bool runJob(QKeychain::Job& job, QString* error, bool missingIsSuccess = false)
{
    job.setAutoDelete(false);
    // The secret never falls back to a plain file when the Secret Service is missing.
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (job.error() == QKeychain::NoError)
        return true;
    if (missingIsSuccess && job.error() == QKeychain::EntryNotFound)
        return true;
    if (error)
        *error = job.errorString();
    return false;
}

}  // namespace

Keychain::Keychain(QString serviceName) : m_serviceName(std::move(serviceName)) {}

Keychain& Keychain::standard()
{
    static Keychain keychain;
    return keychain;
}

std::optional<QString> Keychain::readPassword(const QString& account, QString* error) const
{
    QKeychain::ReadPasswordJob job(m_serviceName);
    job.setKey(account);
    if (!runJob(job, error))
        return std::nullopt;
    return job.textData();
}

bool Keychain::writePassword(const QString& account, const QString& secret, QString* error) const
{
    QKeychain::WritePasswordJob job(m_serviceName);
    job.setKey(account);
    job.setTextData(secret);
    return runJob(job, error);
}

bool Keychain::deletePassword(const QString& account, QString* error) const
{
    QKeychain::DeletePasswordJob job(m_serviceName);
    job.setKey(account);
    return runJob(job, error, /*missingIsSuccess=*/true);
}

}  // namespace tanvo
