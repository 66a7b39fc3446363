#include "app/TanvoApplication.h"

#include "platform/ApplicationShutdown.h"
#include "platform/PrivateFiles.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>

Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

int main(int argc, char* argv[])
{
    // The user's meetings are private: whatever this process writes is the user's alone.
    tanvo::PrivateFiles::restrictNewFiles();
    int status = 0;
    {
        // A widgets application: the tray icon is a widgets tray icon on this desktop.
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tanvo"));
        QApplication::setApplicationVersion(QStringLiteral("1.0"));
        QApplication::setDesktopFileName(QStringLiteral("tanvo"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        status = tanvo::runTanvo(application, QApplication::arguments());
    }
    // The store, the settings and the window are closed; the libraries' own teardown is skipped.
    tanvo::ApplicationShutdown::endProcess(status);
}
