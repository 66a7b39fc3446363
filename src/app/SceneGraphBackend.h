#pragma once

#include <QString>

namespace tanvo {

// How the window's scene is drawn. Without a graphics device every OpenGL call is emulated on
// the processor (llvmpipe): the emulation maps about 150 MB and keeps its own threads busy, while
// Qt Quick's software renderer draws the same window with a fraction of that. A graphics device
// (a DRM render node) keeps the hardware path, and a backend the user chose (QT_QUICK_BACKEND,
// QSG_RHI_BACKEND) is always kept.
enum class SceneGraphBackend { hardware, software, userChosen };

// What the application draws with, given the folder of the graphics devices ("/dev/dri") and
// the backend named in the environment (empty when none).
SceneGraphBackend sceneGraphBackendFor(const QString& deviceFolder, const QString& chosenBackend);

// Applies that choice; call before the first window is made.
void chooseSceneGraphBackend();

}  // namespace tanvo
