import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// One decision of the Key Decisions card: its text as light Markdown, who decided and the Manual
// badge, and a menu whose Delete asks the card to confirm.
Item {
    id: row
    property string rowID
    property string description
    property string madeBy
    property bool isManual: false
    property bool showsDetailLine: false
    // Delete was chosen in the row's menu; the card asks before anything is removed.
    signal deleteAsked()

    implicitHeight: line.implicitHeight + 8

    HoverHandler { id: hover }

    RowLayout {
        id: line
        y: 4
        width: row.width
        spacing: 10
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
            menu: Component {
                MacMenu {
                    objectName: "decisionMenu"
                    DetailMenuItem {
                        objectName: "decisionDeleteItem"
                        text: "Delete"
                        symbol: "trash"
                        isDestructive: true
                        onTriggered: row.deleteAsked()
                    }
                }
            }
        }
    }
}
