#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace tanvo {

// One running application per user. The first process listens on a local socket in the user's
// runtime folder (reachable by that user only); a later start hands its files (absolute paths)
// to the running one and ends. An empty list means "started again": the running one comes to
// the front.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `socketPath` empty: "tanvo.socket" in the user's runtime folder.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultSocketPath();

    // Starts listening unless another process already does. A socket left behind by a process
    // that ended is removed first.
    bool becomePrimary();
    // Hands `files` to the process listening on `socketPath`; true when it took them.
    static bool sendToPrimary(const QString& socketPath, const QStringList& files, int timeoutMs = 2000);

    QString socketPath() const { return m_socketPath; }

signals:
    // A later start reached this one.
    void activationRequested(const QStringList& files);

private:
    void readConnection();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};

}  // namespace tanvo
