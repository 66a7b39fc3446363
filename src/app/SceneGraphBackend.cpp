#include "app/SceneGraphBackend.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace tanvo {

SceneGraphBackend sceneGraphBackendFor(const QString& deviceFolder, const QString& chosenBackend)
{
    if (!chosenBackend.isEmpty())
        return SceneGraphBackend::userChosen;
    // A render node is what a GPU driver offers to unprivileged programs; a card node alone
    // (a display controller without rendering) does not draw either.
    const QStringList renderNodes = QDir(deviceFolder).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files | QDir::Readable);
    return renderNodes.isEmpty() ? SceneGraphBackend::software : SceneGraphBackend::hardware;
}

void chooseSceneGraphBackend()
{
    QString chosen = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable("QSG_RHI_BACKEND");
    if (sceneGraphBackendFor(QStringLiteral("/dev/dri"), chosen) == SceneGraphBackend::software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace tanvo
