import QtQuick
import QtQuick.Controls.Basic
import Tanvo.App
import Tanvo.Views

// The co-pilot window; its content arrives with the co-pilot.
ApplicationWindow {
    objectName: "copilot"
    title: "Co-pilot"
    width: 420
    height: 540
    color: Theme.windowBackground
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint

    SectionPlaceholderView {
        anchors.fill: parent
        title: "Co-pilot"
    }
}
