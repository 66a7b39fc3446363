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

    // A menu row that shows its action's shortcut at its end, in this desktop's words.
    component ShortcutMenuItem: MacMenuItem {
        objectName: "menuItem"
        detail: action && action.shortcut ? KeyHints.text(action.shortcut) : ""
    }

    menuBar: MenuBar {
        objectName: "menuBar"
        Menu {
            objectName: "fileMenu"
            title: "File"
            delegate: ShortcutMenuItem {}
            Action { text: "New Meeting"; shortcut: "Ctrl+N"; onTriggered: AppShell.post("macNewMeeting") }
            Action { text: "New Note"; shortcut: "Ctrl+Shift+N"; onTriggered: AppShell.post("macNewNote") }
            MenuSeparator {}
            Action { text: "New Chat"; shortcut: "Ctrl+T"; onTriggered: AppShell.post("macNewChat") }
            MenuSeparator {}
            Action { text: "Settings…"; shortcut: "Ctrl+,"; onTriggered: AppShell.openSettingsWindow() }
            Action { objectName: "quitAction"; text: "Quit"; shortcut: "Ctrl+Q"; onTriggered: AppShell.requestQuit() }
        }
        Menu {
            objectName: "viewMenu"
            title: "View"
            delegate: ShortcutMenuItem {}
            // F9 shows and hides the side pane in the desktop's own applications (file managers,
            // document viewers) and is bound to nothing else here.
            Action { text: "Toggle Sidebar"; shortcut: "F9"; onTriggered: AppShell.toggleSidebar() }
            MenuSeparator {}
            Action { text: "Open Co-pilot"; shortcut: "Ctrl+Alt+C"; onTriggered: AppShell.post("macOpenCopilotWindow") }
        }
        Menu {
            objectName: "helpMenu"
            title: "Help"
            delegate: ShortcutMenuItem {}
            Action { text: "Tanvo Help"; enabled: AppShell.hasHelp; onTriggered: AppShell.openHelp() }
        }
    }

    // Escape out of a menu leaves the bar closed, so the next click on a title opens its menu.
    MenuBarReset { menuBar: window.menuBar }

    MacRootView {
        anchors.fill: parent
    }
}
