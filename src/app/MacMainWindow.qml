import QtQuick
import QtQuick.Controls.Basic
import Tanvo.App
import Tanvo.Views

// The main window: the root gate with the application menu, 1320 × 900 where the screen has the
// room (the shell sizes it to the work area and sets its minimum).
ThemedApplicationWindow {
    id: window
    objectName: "main"
    title: "Tanvo"
    width: 1320
    height: 900

    menuBar: MenuBar {
        objectName: "menuBar"
        Menu {
            objectName: "fileMenu"
            title: "File"
            Action { text: "New Meeting"; shortcut: "Ctrl+N"; onTriggered: AppShell.post("macNewMeeting") }
            Action { text: "New Note"; shortcut: "Ctrl+Shift+N"; onTriggered: AppShell.post("macNewNote") }
            MenuSeparator {}
            Action { text: "New Chat"; shortcut: "Ctrl+T"; onTriggered: AppShell.post("macNewChat") }
            MenuSeparator {}
            Action { text: "Settings…"; shortcut: "Ctrl+,"; onTriggered: AppShell.openSettingsWindow() }
            Action { objectName: "quitAction"; text: "Quit"; shortcut: "Ctrl+Q"; onTriggered: AppShell.requestQuit() }
        }
        Menu {
            title: "View"
            Action { text: "Toggle Sidebar"; shortcut: "Ctrl+Meta+S"; onTriggered: AppShell.toggleSidebar() }
            MenuSeparator {}
            Action { text: "Open Co-pilot"; shortcut: "Ctrl+Alt+C"; onTriggered: AppShell.post("macOpenCopilotWindow") }
        }
        Menu {
            title: "Help"
            Action { text: "Tanvo Help"; enabled: AppShell.hasHelp; onTriggered: AppShell.openHelp() }
        }
    }

    MacRootView {
        anchors.fill: parent
    }
}
