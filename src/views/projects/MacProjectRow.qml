pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// One project of the list: icon tile, name with pin mark and health dot, client and status,
// meeting and open-item counts, target date and progress. A click selects it; the context menu
// pins it or asks before deleting it. The row changes nothing itself.
AbstractButton {
    id: row
    property string name
    property string iconName
    property string colorHex
    property bool isFavorite: false
    property string healthColor
    property string clientName
    property string statusLabel
    property string statusColor
    property int meetingCount: 0
    property int openItemCount: 0
    property string dueText
    property bool isOverdue: false
    property real progress: 0
    property bool isSelected: false
    property string favoriteActionTitle
    property string favoriteActionSymbol
    property string deleteAlertTitle
    readonly property bool isHovering: row.hovered
    property bool showDeleteConfirm: false
    readonly property color projectColor: Theme.fromHex(row.colorHex)

    signal toggleFavorite()
    signal deleteConfirmed()

    hoverEnabled: true
    implicitHeight: card.implicitHeight + 16
    implicitWidth: 300

    background: Rectangle {
        objectName: "rowCard"
        radius: 10
        color: row.isSelected ? Theme.alpha(Theme.indigo, 0.18)
             : row.isHovering ? Theme.alpha(Theme.secondaryLabel, 0.06) : "transparent"
        border.width: 1
        border.color: row.isSelected ? Theme.alpha(Theme.indigo, 0.45) : "transparent"
    }

    contentItem: Item {
        implicitHeight: card.implicitHeight
        Row {
            id: card
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.top: parent.top
            spacing: 10

            Rectangle {
                objectName: "iconTile"
                width: 32
                height: 32
                radius: 8
                color: Theme.alpha(row.projectColor, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: row.iconName
                    size: 14
                    font.weight: Font.DemiBold
                    color: row.projectColor
                }
            }

            Column {
                id: textColumn
                width: card.width - 42
                spacing: 3

                Item {
                    width: parent.width
                    height: nameText.implicitHeight
                    Text {
                        id: nameText
                        objectName: "projectName"
                        anchors.left: parent.left
                        width: Math.min(implicitWidth, parent.width - 13 - (pin.visible ? pin.width + 6 : 0))
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        font.weight: Font.DemiBold
                        color: Theme.label
                    }
                    Icon {
                        id: pin
                        objectName: "pinMark"
                        visible: row.isFavorite
                        anchors.left: nameText.right
                        anchors.leftMargin: 6
                        anchors.verticalCenter: nameText.verticalCenter
                        name: "star.fill"
                        size: Theme.fontCaption2
                        color: Theme.systemYellow
                    }
                    Rectangle {
                        objectName: "healthDot"
                        anchors.right: parent.right
                        anchors.verticalCenter: nameText.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: Theme.fromHex(row.healthColor)
                    }
                }

                Row {
                    spacing: 6
                    width: parent.width
                    Text {
                        objectName: "clientName"
                        visible: row.clientName.length > 0
                        width: Math.min(implicitWidth, textColumn.width - statusText.implicitWidth - 20)
                        text: row.clientName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                    Text {
                        visible: row.clientName.length > 0
                        text: "·"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                    Text {
                        id: statusText
                        objectName: "statusLabel"
                        text: row.statusLabel
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        font.weight: Font.Medium
                        color: Theme.fromHex(row.statusColor)
                    }
                }

                Row {
                    spacing: 8
                    ProjectCountLabel {
                        objectName: "meetingCountLabel"
                        symbol: "person.3.fill"
                        title: String(row.meetingCount)
                        tint: Theme.tertiaryLabel
                    }
                    ProjectCountLabel {
                        objectName: "openItemsLabel"
                        visible: row.openItemCount >= 1
                        symbol: "checklist"
                        title: String(row.openItemCount)
                        tint: Theme.indigo
                    }
                    ProjectCountLabel {
                        objectName: "dueLabel"
                        visible: row.dueText.length > 0
                        symbol: row.isOverdue ? "calendar.badge.exclamationmark" : "calendar"
                        title: row.dueText
                        tint: row.isOverdue ? Theme.systemRed : Theme.alpha(Theme.secondaryLabel, 0.6)
                    }
                }

                Item {
                    width: parent.width
                    height: 6
                    visible: row.progress > 0
                    Rectangle {
                        objectName: "progressBar"
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 4
                        radius: 2
                        color: Theme.alpha(row.projectColor, 0.18)
                        Rectangle {
                            width: parent.width * Math.min(1, row.progress)
                            height: parent.height
                            radius: 2
                            color: row.projectColor
                        }
                    }
                }
            }
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: function(eventPoint) { row.openContextMenu(eventPoint.position.x, eventPoint.position.y) }
    }
    // The row's menu at (`x`, `y`) in the row: where it was right-clicked, or where the keys
    // open it.
    function openContextMenu(x, y) {
        if (!row.contextMenu)
            row.contextMenu = contextMenuComponent.createObject(row)
        row.contextMenu.popup(row, x, y)
    }

    // The menu and the delete question are made when first asked for, then kept: a list of
    // projects would otherwise build both popups for every row it shows.
    property Menu contextMenu: null
    property Dialog deleteAlert: null
    onShowDeleteConfirmChanged: {
        if (row.showDeleteConfirm && !row.deleteAlert)
            row.deleteAlert = deleteAlertComponent.createObject(row)
    }

    Component {
        id: contextMenuComponent
        MacMenu {
            objectName: "projectContextMenu"
            ProjectMenuItem {
                objectName: "favoriteAction"
                text: row.favoriteActionTitle
                symbol: row.favoriteActionSymbol
                onTriggered: row.toggleFavorite()
            }
            MenuSeparator {}
            ProjectMenuItem {
                objectName: "deleteAction"
                text: "Delete Project…"
                symbol: "trash"
                isDestructive: true
                onTriggered: row.showDeleteConfirm = true
            }
        }
    }

    Component {
        id: deleteAlertComponent
        AlertDialog {
            objectName: "deleteAlert"
            visible: row.showDeleteConfirm
            titleText: row.deleteAlertTitle
            message: "Linked meetings and notes will not be deleted — they will simply be unlinked from this project."
            acceptText: "Delete"
            destructive: true
            onAccepted: {
                row.showDeleteConfirm = false
                row.deleteConfirmed()
            }
            onRejected: row.showDeleteConfirm = false
        }
    }
}
