/*
 * Gives the QML engine a network manager that passes on requests for local schemes and answers the
 * others with a reply that has already failed. The check sits in createRequest(), which the
 * manager's get, post and similar calls go through, so no single view has to do it.
 */
#include "app/LocalOnlyNetworkAccess.h"

#include "platform/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tanvo {
namespace {

// The answer to a refused request: it fails at once, without a byte on the network.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(const QNetworkRequest& request, QNetworkAccessManager::Operation operation, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setError(ContentAccessDenied, QStringLiteral("Views load no remote content"));
        open(QIODevice::ReadOnly);
        setFinished(true);
        // The signals wait for the event loop, because the caller can connect to the reply only
        // after createRequest() has returned it.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(ContentAccessDenied);
            emit finished();
        });
    }
    // Nothing is left to cancel: the reply is finished from construction on.
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class LocalOnlyManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override
    {
        if (LocalOnlyNetworkAccess::isAllowed(request.url()))
            return QNetworkAccessManager::createRequest(operation, request, data);
        // Only the host is logged, not the path or query.
        Log::write(u"⚠️", u"MacApp", QStringLiteral("A view tried to load a remote address; refused: ") + request.url().host());
        return new RefusedReply(request, operation, this);
    }
};

}  // namespace

QNetworkAccessManager* LocalOnlyNetworkAccess::create(QObject* parent)
{
    return new LocalOnlyManager(parent);
}

bool LocalOnlyNetworkAccess::isAllowed(const QUrl& url)
{
    // This is a list of what may load, so a scheme not named here is refused, http and https
    // included. An empty scheme is a relative address.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("file") || scheme == QLatin1String("data")
           || scheme == QLatin1String("image") || scheme.isEmpty();
}

}  // namespace tanvo
