import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// One decision of the Key Decisions card: its text as light Markdown, who decided and the Manual
// badge, and a menu whose Delete asks first.
RowLayout {
    id: row
    property string rowID
    property string description
    property string madeBy
    property bool isManual: false
    property bool showsDetailLine: false
    // The user confirmed the deletion.
    signal deleteRequested()

    Layout.fillWidth: true
    Layout.topMargin: 4
    Layout.bottomMargin: 4
    spacing: 10

    HoverHandler { id: hover }

    Icon {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 3
        name: "checkmark.circle.fill"
        size: Theme.fontCaption
        color: Theme.systemGreen
    }
    Column {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 4
        MarkdownTextView {
            objectName: "decisionText"
            width: parent.width
            markdownText: row.description
        }
        Row {
            objectName: "decisionDetailLine"
            visible: row.showsDetailLine
            spacing: 6
            SymbolLabel {
                objectName: "decisionMadeBy"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.madeBy.length > 0
                symbol: "person.fill"
                text: row.madeBy
            }
            ManualBadge {
                objectName: "decisionManualBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.isManual
                toolTip: "Added by you. Won't be removed when decisions are regenerated."
            }
        }
    }
    RowActionsButton {
        objectName: "decisionMenuButton"
        Layout.alignment: Qt.AlignTop
        symbolColor: hover.hovered ? Theme.secondaryLabel : Theme.tertiaryLabel
        DetailMenuItem {
            objectName: "decisionDeleteItem"
            text: "Delete"
            symbol: "trash"
            isDestructive: true
            onTriggered: confirmation.presented = true
        }
    }
    DetailAlert {
        id: confirmation
        objectName: "decisionDeleteConfirmation"
        title: "Delete this decision?"
        message: row.description
        buttons: ["Cancel", "Delete"]
        defaultIndex: 0
        destructiveIndex: 1
        onButtonClicked: function(index) {
            confirmation.presented = false
            if (index === 1)
                row.deleteRequested()
        }
        onDismissed: confirmation.presented = false
    }
}
