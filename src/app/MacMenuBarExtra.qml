import QtQuick
import QtQuick.Window
import Tanvo.App
import Tanvo.Views

// The tray icon; activating it opens or closes the panel.
TrayIcon {
    id: tray
    objectName: "menuBarExtra"
    required property Window panel
    property MenuBarLabelViewModel label: MenuBarLabelViewModel {}

    visible: true
    iconSource: AppShell.trayIconSource(!tray.label.isRecording ? "menu-icon" : tray.label.isPaused ? "paused" : "recording")
    tooltip: tray.label.isRecording ? tray.label.text : tray.label.accessibilityLabel
    menuItems: ["Open Tanvo", "Quit Tanvo"]
    onMenuItemTriggered: function(index) {
        if (index === 0)
            AppShell.activateMainWindow()
        else
            tray.panel.content.viewModel.quitApplication()
    }
    onActivated: function(reason) {
        if (reason === TrayIcon.Context)
            return
        if (tray.panel.visible) {
            tray.panel.close()
            return
        }
        const area = tray.geometry
        const screen = tray.panel.screen
        const x = area.width > 0 ? area.x + area.width / 2 - tray.panel.width / 2 : screen.virtualX + screen.width - tray.panel.width - Theme.spacingLarge
        const y = area.height > 0 ? (area.y > screen.height / 2 ? area.y - tray.panel.height : area.y + area.height) : screen.virtualY + Theme.spacingHuge
        tray.panel.x = Math.max(screen.virtualX, Math.min(x, screen.virtualX + screen.width - tray.panel.width))
        tray.panel.y = y
        tray.panel.show()
        tray.panel.requestActivate()
    }
}
