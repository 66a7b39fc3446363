import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// One risk: a bar and symbol in its severity's colour, its text (struck through once resolved),
// the severity badge, owner, Manual badge, resolution time and mitigation, and a menu to resolve
// or reopen it and to delete it. The row changes nothing itself: the menu reports.
Rectangle {
    id: row
    property string rowID
    property string description
    property bool isResolved: false
    property bool isManual: false
    property string symbol
    property color tint: Theme.amber
    property string badgeWord
    property string owner
    property string resolvedText
    property string mitigation
    property string menuTitle
    property string menuSymbol
    signal resolveRequested()
    signal deleteRequested()

    implicitHeight: content.implicitHeight + 24
    radius: 10
    color: Theme.alpha(row.tint, row.isResolved ? 0.03 : 0.06)
    border.width: 1
    border.color: Theme.alpha(row.tint, row.isResolved ? 0.1 : 0.18)
    opacity: row.isResolved ? 0.7 : 1

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 0
        Rectangle {
            Layout.fillHeight: true
            Layout.rightMargin: 10
            implicitWidth: 4
            radius: 2
            color: row.tint
        }
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6
            RowLayout {
                width: parent.width
                spacing: 8
                Icon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    name: row.symbol
                    size: Theme.fontCaption
                    font.weight: Font.DemiBold
                    color: row.tint
                }
                TextEdit {
                    objectName: "riskText"
                    Layout.fillWidth: true
                    text: row.description
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    readOnly: true
                    selectByMouse: true
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.strikeout: row.isResolved
                    color: row.isResolved ? Theme.secondaryLabel : Theme.label
                    selectionColor: Theme.alpha(Theme.indigo, 0.3)
                    selectedTextColor: color
                }
            }
            Row {
                spacing: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: badgeText.implicitWidth + 14
                    implicitHeight: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: Theme.alpha(row.tint, 0.18)
                    Text {
                        id: badgeText
                        objectName: "riskSeverityBadge"
                        anchors.centerIn: parent
                        text: row.badgeWord
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        font.weight: Font.Bold
                        color: row.tint
                    }
                }
                SymbolLabel {
                    objectName: "riskOwner"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.owner.length > 0
                    symbol: "person.fill"
                    text: row.owner
                }
                ManualBadge {
                    objectName: "riskManualBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.isManual
                    toolTip: "Added by you. Won't be removed when risks are regenerated."
                }
                SymbolLabel {
                    objectName: "riskResolvedLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.resolvedText.length > 0
                    symbol: "checkmark.circle.fill"
                    text: row.resolvedText
                    color: Theme.systemGreen
                }
            }
            RowLayout {
                objectName: "riskMitigation"
                width: parent.width
                visible: row.mitigation.length > 0
                spacing: 6
                Icon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 3
                    name: "arrow.turn.down.right"
                    size: Theme.fontCaption2
                    color: Theme.tertiaryLabel
                }
                TextEdit {
                    Layout.fillWidth: true
                    text: row.mitigation
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    readOnly: true
                    selectByMouse: true
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                    selectionColor: Theme.alpha(Theme.indigo, 0.3)
                    selectedTextColor: color
                }
            }
        }
        RowActionsButton {
            objectName: "riskMenuButton"
            Layout.alignment: Qt.AlignTop
            side: 28
            symbolSize: Theme.fontBody
            menu: Component {
                MacMenu {
                    objectName: "riskMenu"
                    DetailMenuItem {
                        objectName: "riskResolveItem"
                        text: row.menuTitle
                        symbol: row.menuSymbol
                        onTriggered: row.resolveRequested()
                    }
                    DetailMenuItem {
                        objectName: "riskDeleteItem"
                        text: "Delete"
                        symbol: "trash"
                        isDestructive: true
                        onTriggered: row.deleteRequested()
                    }
                }
            }
        }
    }
}
