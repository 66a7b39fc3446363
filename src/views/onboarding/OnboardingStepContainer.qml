import QtQuick

// One step of the flow on its page of the step stack: the step's content centred, at most 640
// points wide. The stack gives every container the same entrance (in from the trailing edge,
// fading in) and exit (out towards the leading edge, fading out), whichever way the user goes.
Item {
    id: container
    default property alias content: holder.data
    // The step shown in it (a name of MacOnboardingViewModel.stepName).
    property string stepName

    Item {
        id: holder
        objectName: "stepContent"
        anchors.centerIn: parent
        width: Math.min(640, container.width)
        height: childrenRect.height
    }
}
