import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App
import Tanvo.Views

// Open the main window, show the co-pilot, the version and update area, quit.
ColumnLayout {
    id: footer
    objectName: "panelFooter"
    required property MenuBarViewModel viewModel
    spacing: 0

    FooterRow {
        objectName: "openTanvoRow"
        symbol: "macwindow"
        title: "Open Tanvo"
        hint: "Ctrl+1"
        onClicked: footer.viewModel.openMainWindow()
    }
    FooterRow {
        objectName: "showCopilotRow"
        symbol: "macwindow.on.rectangle"
        title: "Show Co-pilot"
        hint: "Ctrl+Alt+C"
        onClicked: footer.viewModel.showCopilotWindow()
    }
    FooterRow {
        objectName: "versionRow"
        symbol: "info.circle"
        title: footer.viewModel.appVersionText
        onClicked: footer.viewModel.openMainWindow()
    }
    MenuBarUpdateControl {
        Layout.fillWidth: true
    }
    FooterRow {
        objectName: "quitRow"
        symbol: "power"
        title: "Quit Tanvo"
        hint: "Ctrl+Q"
        onClicked: footer.viewModel.quitApplication()
    }
    Shortcut { sequence: "Ctrl+1"; onActivated: footer.viewModel.openMainWindow() }
    Shortcut { sequence: "Ctrl+Alt+C"; onActivated: footer.viewModel.showCopilotWindow() }
    Shortcut { sequence: "Ctrl+Q"; onActivated: footer.viewModel.quitApplication() }
}
