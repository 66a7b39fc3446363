#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tanvo {

// The system keychain: generic password items in the Secret Service (gnome-keyring, KWallet's
// bridge, ...) through QtKeychain, one item per account name under the service name below.
// Secrets never pass through a log line or an error text of this class.
//
// Every call is asynchronous and answers within the time-out: a keyring that is locked, or a
// Secret Service that does not answer, makes the call answer `unavailable` instead of waiting.
// Before a call reaches QtKeychain, the Secret Service is asked over D-Bus (no prompt) whether
// it answers and whether the item or the default keyring is locked; a locked keyring is never
// unlocked from here (that would raise the desktop's unlock prompt and wait on it), the caller
// tells the user instead and asks again when `availabilityMayHaveChanged` says so. Main thread.
class Keychain : public QObject {
    Q_OBJECT

public:
    struct Result {
        enum class Status {
            ok,           // read: `secret` holds the item; write and delete: done
            notFound,     // read: there is no such item
            unavailable,  // the keychain is locked, missing or did not answer in time (`error`)
        };
        Status status = Status::unavailable;
        QString secret;
        // Why it is unavailable, for the user: "The keychain is locked", "The keychain did not
        // answer", or QtKeychain's text. Never contains the secret.
        QString error;

        bool isOk() const { return status == Status::ok; }
        bool isUnavailable() const { return status == Status::unavailable; }
    };

    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    explicit Keychain(QString serviceName = QStringLiteral("Tanvo"), QObject* parent = nullptr);
    ~Keychain() override;

    // The application's keychain.
    static Keychain& standard();

    QCoro::Task<Result> readPassword(QString account);
    // Creates or replaces the item.
    QCoro::Task<Result> writePassword(QString account, QString secret);
    // Removes the item; a missing item counts as removed.
    QCoro::Task<Result> deletePassword(QString account);

    const QString& serviceName() const { return m_serviceName; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    static QString lockedText() { return QStringLiteral("The keyring is locked"); }
    static QString notAnsweringText() { return QStringLiteral("The keyring did not answer"); }

signals:
    // The Secret Service appeared, went away or had a keyring locked, unlocked or changed, or a
    // call that had timed out finished after all: what was unavailable may answer now.
    void availabilityMayHaveChanged();

private:
    enum class Operation { read, write, remove };
    QCoro::Task<Result> run(Operation operation, QString account, QString secret);
    void watchSecretService();

    QString m_serviceName;
    std::chrono::milliseconds m_timeout = defaultTimeout;
};

}  // namespace tanvo
