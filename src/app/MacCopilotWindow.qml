import QtQuick
import QtQuick.Controls.Basic
import Tanvo.App
import Tanvo.Copilot
import Tanvo.Views

// The co-pilot window: a small window floating above the others while a meeting is recorded.
ThemedApplicationWindow {
    objectName: "copilot"
    title: "Co-pilot"
    width: 420
    height: 540
    minimumWidth: 360
    minimumHeight: 380
    flags: Qt.Window | Qt.WindowStaysOnTopHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint

    MacCopilotView {
        objectName: "copilotView"
        anchors.fill: parent
    }
}
