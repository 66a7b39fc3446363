import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The button that runs the model for one analysis section: "Generate" or "Regenerate", or a
// spinner with "Analyzing…" while it runs; grey while dimmed.
AbstractButton {
    id: button
    property bool running: false
    property bool hasContent: false
    property bool dimmed: false
    property bool hasTranscript: true
    property color tint: Theme.indigo

    hoverEnabled: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    ToolTip.visible: hovered && Window.window !== null
    ToolTip.text: !button.hasTranscript ? "Record or import a transcript first."
                : button.hasContent ? "Re-run AI for this section" : "Run AI for this section"

    contentItem: Row {
        spacing: 5
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.running
            running: visible
            implicitWidth: 12
            implicitHeight: 12
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: !button.running
            name: button.hasContent ? "arrow.trianglehead.2.clockwise" : "sparkles"
            size: 10
            font.weight: Font.DemiBold
            color: Theme.white
        }
        Text {
            objectName: "runButtonTitle"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: button.running ? "Analyzing…" : button.hasContent ? "Regenerate" : "Generate"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: Theme.white
        }
    }
    background: Rectangle {
        radius: height / 2
        color: button.dimmed ? Qt.rgba(0.5, 0.5, 0.5, 0.4) : button.tint
    }
}
