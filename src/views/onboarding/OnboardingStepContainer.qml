import QtQuick
import QtQuick.Controls.Basic

// One step of the flow on its page of the step stack: the step's content centred, at most 640
// points wide. A step taller than its page (the permissions on a 1024 × 640 window) starts at
// the page's top and scrolls inside it, never spilling over the progress bar above or the
// buttons below. The stack gives every container the same entrance (in from the trailing edge,
// fading in) and exit (out towards the leading edge, fading out), whichever way the user goes.
Flickable {
    id: container
    default property alias content: holder.data
    // The step shown in it (a name of MacOnboardingViewModel.stepName).
    property string stepName

    contentWidth: width
    contentHeight: Math.max(height, holder.height)
    boundsBehavior: Flickable.StopAtBounds
    clip: holder.height > height
    ScrollBar.vertical: ScrollBar {
        objectName: "stepScrollBar"
        policy: holder.height > container.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    Item {
        id: holder
        objectName: "stepContent"
        x: (container.width - width) / 2
        y: Math.max(0, (container.height - height) / 2)
        width: Math.min(640, container.width)
        height: childrenRect.height
    }
}
