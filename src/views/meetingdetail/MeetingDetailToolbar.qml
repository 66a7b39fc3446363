pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail
import Tanvo.Views.People
import Tanvo.Views.Projects

// The detail's toolbar, leading to trailing: project and client pickers, favourite, Record or
// Re-record, Chat, Co-pilot, Analyze (or its progress) and the Export menu.
RowLayout {
    id: toolbar
    required property MacMeetingDetailViewModel viewModel
    // A "Save to file" item was chosen: 0 Markdown, 1 plain text, 2 PDF.
    signal exportRequested(int format)
    spacing: Theme.spacingCompact
    // Too narrow for every label (a window of laptop size with a project named): the action
    // buttons show their symbols alone, so none of them is cut off.
    readonly property real fullWidth: {
        let total = 0;
        for (let i = 0; i < toolbar.children.length; ++i) {
            const child = toolbar.children[i];
            if (child.visible)
                total += (child.fullImplicitWidth !== undefined ? child.fullImplicitWidth : child.implicitWidth) + toolbar.spacing;
        }
        return total;
    }
    // Worked out once the layout above has placed the toolbar, not while it does: the buttons'
    // widths changing in the middle of that go unseen by this row, which would keep a button at
    // its other width (Export as a bare symbol in a wide toolbar).
    property bool compact: false
    function updateCompact() { toolbar.compact = toolbar.width > 0 && toolbar.width < toolbar.fullWidth }
    onWidthChanged: Qt.callLater(toolbar.updateCompact)
    onFullWidthChanged: Qt.callLater(toolbar.updateCompact)

    Item { objectName: "rowSpace"; Layout.fillWidth: true }

    MacMeetingProjectPicker {
        objectName: "projectPicker"
        // The pickers give up room before the actions: a long name is shortened.
        Layout.fillWidth: true
        Layout.minimumWidth: Math.min(implicitWidth, 90)
        Layout.maximumWidth: implicitWidth
        Layout.alignment: Qt.AlignVCenter
        meetingID: toolbar.viewModel.meetingID
    }
    MacClientPicker {
        Layout.fillWidth: true
        Layout.minimumWidth: Math.min(implicitWidth, 90)
        Layout.maximumWidth: implicitWidth
        meetingID: toolbar.viewModel.meetingID
    }
    MacColumnToolbarButton {
        compact: toolbar.compact
        objectName: "favoriteButton"
        label: toolbar.viewModel.isFavorite ? "Unfavorite" : "Favorite"
        systemImage: toolbar.viewModel.isFavorite ? "star.fill" : "star"
        tint: toolbar.viewModel.isFavorite ? Theme.systemYellow : Theme.label
        ToolTip.visible: hovered && Window.window !== null
        ToolTip.text: toolbar.viewModel.isFavorite ? "Remove from favorites" : "Add to favorites"
        onClicked: toolbar.viewModel.toggleFavorite()
    }
    MacColumnToolbarButton {
        compact: toolbar.compact
        objectName: "reRecordButton"
        visible: toolbar.viewModel.recordItem === "reRecord"
        label: "Re-record"
        systemImage: "record.circle.fill"
        tint: Theme.systemRed
        ToolTip.visible: hovered && Window.window !== null
        ToolTip.text: "Re-record this meeting (replaces existing audio and transcript)"
        onClicked: toolbar.viewModel.requestReRecord()
    }
    MacColumnToolbarButton {
        compact: toolbar.compact
        objectName: "recordButton"
        visible: toolbar.viewModel.recordItem === "record"
        label: "Record"
        systemImage: "record.circle"
        tint: Theme.systemRed
        ToolTip.visible: hovered && Window.window !== null
        ToolTip.text: "Start Recording (Ctrl+R)"
        onClicked: toolbar.viewModel.startRecording()
    }
    MacColumnToolbarButton {
        compact: toolbar.compact
        objectName: "chatButton"
        label: "Chat"
        systemImage: "bubble.left.and.bubble.right"
        ToolTip.visible: hovered && Window.window !== null
        ToolTip.text: "Chat about this meeting"
        onClicked: toolbar.viewModel.showChat = true
    }
    MacColumnToolbarButton {
        compact: toolbar.compact
        objectName: "copilotButton"
        label: "Co-pilot"
        systemImage: "macwindow.on.rectangle"
        ToolTip.visible: hovered && Window.window !== null
        ToolTip.text: "Open the Co-pilot floating window (Ctrl+Alt+C)"
        onClicked: toolbar.viewModel.openCopilotWindow()
    }
    RowLayout {
        objectName: "analyzingIndicator"
        visible: toolbar.viewModel.hasStoredTranscript && toolbar.viewModel.isReanalyzing
        spacing: 6
        BusyIndicator {
            running: parent.visible
            implicitWidth: 16
            implicitHeight: 16
        }
        Text {
            text: toolbar.viewModel.analyzingText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.maximumWidth: 220
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
    MacColumnToolbarButton {
        compact: toolbar.compact
        objectName: "analyzeButton"
        visible: toolbar.viewModel.hasStoredTranscript && !toolbar.viewModel.isReanalyzing
        label: toolbar.viewModel.isProcessed ? "Reanalyze" : "Analyze"
        systemImage: toolbar.viewModel.isProcessed ? "arrow.trianglehead.2.clockwise" : "sparkles"
        ToolTip.visible: hovered && Window.window !== null
        ToolTip.text: toolbar.viewModel.isProcessed ? "Re-run AI analysis for summary, action items, and insights" : "Run AI analysis"
        onClicked: toolbar.viewModel.startReanalysis()
    }
    MacColumnToolbarButton {
        id: exportButton
        objectName: "exportButton"
        compact: toolbar.compact
        label: "Export"
        systemImage: "square.and.arrow.up"
        // Shown by its symbol alone, it names itself on hover.
        ToolTip.visible: toolbar.compact && hovered && Window.window !== null
        ToolTip.text: "Export"
        // The menu is made the first time it is wanted: a toolbar is built with every detail
        // view opened, and few meetings are exported.
        property MacMenu exportMenu: null
        onClicked: {
            exportButton.exportMenu = exportButton.exportMenu ?? exportMenuComponent.createObject(exportButton)
            exportButton.exportMenu.open()
        }
    }
    Component {
        id: exportMenuComponent
        MacMenu {
            id: exportMenu
            y: exportButton.height
            MenuItem { enabled: false; text: "Save to file" }
            MenuItem { objectName: "exportPDFItem"; text: "PDF…"; onTriggered: toolbar.exportRequested(2) }
            MenuItem { objectName: "exportMarkdownItem"; text: "Markdown…"; onTriggered: toolbar.exportRequested(0) }
            MenuItem { objectName: "exportTextItem"; text: "Plain Text…"; onTriggered: toolbar.exportRequested(1) }
            MenuSeparator {}
            MenuItem { enabled: false; text: "Email" }
            MenuItem { text: "Email Summary"; onTriggered: toolbar.viewModel.emailMeeting(1) }
            MenuItem { text: "Email Action Items"; onTriggered: toolbar.viewModel.emailMeeting(0) }
            MenuItem { text: "Email Full Recap"; onTriggered: toolbar.viewModel.emailMeeting(2) }
            MenuSeparator {}
            MenuItem { enabled: false; text: "Other" }
            MenuItem { text: "Copy as Text"; onTriggered: toolbar.viewModel.copyMeetingAsText() }
            MenuItem {
                text: "Reveal Last Export…"
                enabled: toolbar.viewModel.lastExportURL.length > 0
                onTriggered: toolbar.viewModel.revealLastExport()
            }
        }
    }
}
