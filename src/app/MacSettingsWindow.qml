import QtQuick
import QtQuick.Controls.Basic
import Tanvo.App
import Tanvo.Views
import Tanvo.Views.Settings

// The settings window: the settings view at its fixed size.
ThemedApplicationWindow {
    objectName: "settings"
    title: "Settings"
    width: 720
    height: 600
    minimumWidth: 720
    maximumWidth: 720
    minimumHeight: 600
    maximumHeight: 600
    color: Theme.windowBackground

    // The window's own keys, as a secondary window has them: Ctrl+W (the platform's Close) puts it
    // away, and Ctrl+Q quits from here as it does from the main window, whose menu's shortcuts
    // reach only that window.
    Shortcut {
        sequences: [StandardKey.Close]
        onActivated: close()
    }
    // Held by the window itself rather than by an item of its scene: a modal sheet (Erase
    // Everything) blocks the shortcuts of the items behind it, and quitting must work from there.
    property Shortcut quitShortcut: Shortcut {
        sequence: "Ctrl+Q"
        onActivated: AppShell.requestQuit()
    }

    MacSettingsView {
        anchors.fill: parent
        appIconSource: "image://tanvo/app"
    }
}
