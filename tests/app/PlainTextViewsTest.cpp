// Texts from outside (a clip file here) are shown as plain text: markup in them is shown as
// written, and an <img> pointing at a web address makes no request. Beneath that, the
// application's QML engine loads nothing remote at all, whatever a view does.

#include "app/LocalOnlyNetworkAccess.h"
#include "app/MacSmartClipViewerModel.h"
#include "platform/Log.h"
#include "support/TestEnvironment.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// A web server on 127.0.0.1 that only counts who calls.
struct CountingServer {
    QTcpServer server;
    int connections = 0;

    CountingServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                socket->close();
                socket->deleteLater();
            }
        });
    }
    QString image(const char* name) const
    {
        return QStringLiteral("<img src=\"http://127.0.0.1:%1/%2.png\">").arg(server.serverPort()).arg(QString::fromLatin1(name));
    }
    // Long enough for a view that loads an image to have asked for it.
    bool anyCall() { return waitUntil([&] { return connections > 0; }, 3000); }
};

}  // namespace

TEST(PlainTextViews, AClipsMarkupIsShownAsWrittenAndLoadsNothing)
{
    CountingServer web;
    ASSERT_TRUE(web.server.isListening());
    SmartClipPayload clip;
    clip.meetingTitle = QStringLiteral("Review ") + web.image("title");
    clip.meetingDate = QDateTime(QDate(2026, 3, 2), QTime(15, 30), Qt::UTC);
    clip.speaker = QStringLiteral("<b>Ann</b>") + web.image("speaker");
    clip.transcript = QStringLiteral("We ship ") + web.image("transcript");
    clip.note = QStringLiteral("<h1>Big</h1>") + web.image("note");
    clip.context = web.image("context");
    auto* model = new MacSmartClipViewerModel;
    model->setPayload(clip);

    // An engine without the application's network guard: the views alone must hold.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tanvo/App/MacSmartClipViewerWindow.qml")));
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(model)}}));
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_TRUE(window) << component.errorString().toStdString();
    model->setParent(window);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    if (auto* disclosure = window->findChild<QQuickItem*>(QStringLiteral("contextDisclosure")))
        QMetaObject::invokeMethod(disclosure, "clicked");

    EXPECT_FALSE(web.anyCall()) << "the clip's <img> was fetched";
    const auto shown = [&](const char* name) {
        auto* item = window->findChild<QQuickItem*>(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    };
    EXPECT_EQ(shown("clipTitle"), clip.meetingTitle);
    EXPECT_TRUE(shown("clipSubtitle").endsWith(*clip.speaker));
    EXPECT_EQ(shown("clipNote"), clip.note);
    EXPECT_EQ(shown("clipTranscript"), clip.transcript);
    window->close();
}

TEST(PlainTextViews, TheApplicationEngineLoadsOnlyLocalResources)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"qrc:/qt/qml/Tanvo/App/MacMainWindow.qml", true}, {"file:///tmp/picture.png", true},
        {"data:image/png;base64,AAAA", true},               {"image://tanvo/app", true},
        {"http://127.0.0.1/x.png", false},                  {"https://example.com/x.png", false},
        {"ftp://example.com/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(LocalOnlyNetworkAccess::isAllowed(QUrl(QString::fromLatin1(c.url))), c.allowed);
    }

    // A text read as rich text by mistake asks for the image; the guard refuses it.
    CountingServer web;
    LocalOnlyNetworkAccess localOnly;
    QQmlEngine engine;
    engine.setNetworkAccessManagerFactory(&localOnly);
    LogCapture log;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Window\nWindow { visible: true; width: 200; height: 100\n"
                      "  Text { text: '" + web.image("anything").toUtf8() + "' } }",
                      QUrl());
    std::unique_ptr<QObject> window(component.create());
    ASSERT_TRUE(window) << component.errorString().toStdString();
    EXPECT_FALSE(web.anyCall());
    EXPECT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("refused: 127.0.0.1")); }));
}
