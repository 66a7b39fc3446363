import QtQuick
import QtQuick.Window
import Qt.labs.platform as Platform
import Tanvo.App
import Tanvo.Views

// The tray icon and the panel it opens.
QtObject {
    id: extra
    objectName: "menuBarExtra"

    property MenuBarLabelViewModel label: MenuBarLabelViewModel {}

    property Platform.SystemTrayIcon tray: Platform.SystemTrayIcon {
        visible: true
        icon.source: !extra.label.isRecording ? "image://tanvo/menu-icon"
                   : extra.label.isPaused ? "image://tanvo/paused" : "image://tanvo/recording"
        tooltip: extra.label.isRecording ? extra.label.text : extra.label.accessibilityLabel
        onActivated: function(reason) {
            if (reason === Platform.SystemTrayIcon.Context)
                return
            if (extra.panel.visible) {
                extra.panel.close()
                return
            }
            const area = extra.tray.geometry
            const screen = extra.panel.screen
            const x = area.width > 0 ? area.x + area.width / 2 - extra.panel.width / 2 : screen.virtualX + screen.width - extra.panel.width - Theme.spacingLarge
            const y = area.height > 0 ? (area.y > screen.height / 2 ? area.y - extra.panel.height : area.y + area.height) : screen.virtualY + Theme.spacingHuge
            extra.panel.x = Math.max(screen.virtualX, Math.min(x, screen.virtualX + screen.width - extra.panel.width))
            extra.panel.y = y
            extra.panel.show()
            extra.panel.requestActivate()
        }
        menu: Platform.Menu {
            Platform.MenuItem { text: "Open Tanvo"; onTriggered: AppShell.activateMainWindow() }
            Platform.MenuItem { text: "Quit Tanvo"; onTriggered: extra.panel.content.viewModel.quitApplication() }
        }
    }

    property Window panel: Window {
        objectName: "menuBarPanel"
        // Not a window that can become the main one.
        property bool isPanel: true
        readonly property alias content: panelView
        flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
        width: panelView.implicitWidth
        height: panelView.implicitHeight
        color: Theme.windowBackground
        onActiveChanged: {
            if (!active)
                close()
        }
        MacMenuBarView {
            id: panelView
            anchors.fill: parent
        }
    }
}
