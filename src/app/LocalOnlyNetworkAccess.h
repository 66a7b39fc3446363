#pragma once

#include <QQmlNetworkAccessManagerFactory>

namespace tanvo {

// The network access of the application's QML engine: local resources only (the QML modules'
// resources, files, data: URLs, image providers). A text that is read as rich text by mistake
// (a clip's title with <img src=http://…>, a calendar event's notes) can then never make the
// application fetch a remote address; the services do their own networking, outside QML.
class LocalOnlyNetworkAccess : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;

    // Whether the QML engine may load `url`.
    static bool isAllowed(const QUrl& url);
};

}  // namespace tanvo
