#pragma once

class QQuickItem;
class QQuickWindow;

namespace tanvo {

// Qt 6.4's own file and folder dialogs (what QtQuick.Dialogs shows where the desktop offers no
// dialog of its own) in the theme's colours. Out of the box they write the chosen row of the
// folder list in the palette's highlighted text, white, on a background only lightly tinted by
// the highlight, and lay their path bar on a plain white background whatever the palette: in the
// light look the chosen row, in the dark look the path bar, were light text on a light
// background. Each such dialog gets the theme's text colour for its chosen row and the theme's
// field colour behind its path bar, in the look of the moment it opens.
namespace FileDialogLook {

// Watches `window` from now on: every file or folder dialog that opens in it gets the look.
// Main thread; the watch ends with the window.
void watch(QQuickWindow* window);

// Gives the dialog shown by `popupItem` (an item of a window's overlay) the look; false, and
// nothing changes, when it is not a file or folder dialog.
bool apply(QQuickItem* popupItem);

}  // namespace FileDialogLook

}  // namespace tanvo
