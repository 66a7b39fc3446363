#pragma once

#include <QString>

#include <optional>

namespace tanvo {

// The system keychain: generic password items in the Secret Service (gnome-keyring, KWallet's
// bridge, ...) through QtKeychain, one item per account name under the service name below.
// Secrets never pass through a log line or an error text of this class.
//
// The calls wait for the Secret Service's answer on a local event loop, so the caller's thread
// keeps processing events meanwhile; call them from a thread with an event loop (the main
// thread).
class Keychain {
public:
    explicit Keychain(QString serviceName = QStringLiteral("Tanvo"));

    // The application's keychain.
    static Keychain& standard();

    // The stored secret; nothing when there is no such item or the keychain cannot be reached
    // (`error` then receives the keychain's description, which never contains the secret).
    std::optional<QString> readPassword(const QString& account, QString* error = nullptr) const;
    // Creates or replaces the item. False with `error` set when the keychain refused.
    bool writePassword(const QString& account, const QString& secret, QString* error = nullptr) const;
    // Removes the item; a missing item counts as removed.
    bool deletePassword(const QString& account, QString* error = nullptr) const;

    const QString& serviceName() const { return m_serviceName; }

private:
    QString m_serviceName;
};

}  // namespace tanvo
