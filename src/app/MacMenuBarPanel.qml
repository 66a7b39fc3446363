import QtQuick
import QtQuick.Window
import Tanvo.App
import Tanvo.Views

// The tray panel's window: a frameless panel that closes when it loses focus.
ThemedWindow {
    id: panel
    objectName: "menuBarPanel"
    // Not a window that can become the main one.
    property bool isPanel: true
    readonly property alias content: panelView
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: panelView.implicitWidth
    height: panelView.implicitHeight
    onActiveChanged: {
        if (!panel.active)
            panel.close()
    }
    // Each opening reads the open tasks and today's events afresh.
    onVisibleChanged: {
        if (panel.visible)
            panelView.viewModel.refresh()
    }
    MacMenuBarView {
        id: panelView
        anchors.fill: parent
    }
}
