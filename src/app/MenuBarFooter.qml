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
    // Each row's shortcut; its hint is the same sequence in this desktop's words.
    readonly property string openSequence: "Ctrl+1"
    readonly property string copilotSequence: "Ctrl+Alt+C"
    readonly property string quitSequence: "Ctrl+Q"
    spacing: 0

    FooterRow {
        objectName: "openTanvoRow"
        symbol: "macwindow"
        title: "Open Tanvo"
        hint: KeyHints.text(footer.openSequence)
        onClicked: footer.viewModel.openMainWindow()
    }
    FooterRow {
        objectName: "showCopilotRow"
        symbol: "macwindow.on.rectangle"
        title: "Show Co-pilot"
        hint: KeyHints.text(footer.copilotSequence)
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
        hint: KeyHints.text(footer.quitSequence)
        onClicked: footer.viewModel.quitApplication()
    }
    Shortcut { sequence: footer.openSequence; onActivated: footer.viewModel.openMainWindow() }
    Shortcut { sequence: footer.copilotSequence; onActivated: footer.viewModel.showCopilotWindow() }
    Shortcut { sequence: footer.quitSequence; onActivated: footer.viewModel.quitApplication() }
}
