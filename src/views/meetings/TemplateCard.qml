import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// One template of the library: its symbol tile, name, description, length and agenda size, and a
// "Use Template" button at the bottom; a custom template also has a menu to edit or delete it.
// Hovering lifts the card.
Item {
    id: card
    property string name
    property string icon
    property color tint: Theme.sky
    property string description
    property string minutesText
    // Empty without agenda items.
    property string agendaCountText
    property bool isCustom: false
    property bool canEdit: false
    property bool canDelete: false
    readonly property bool isHovering: hover.hovered
    signal use()
    signal edit()
    signal remove()

    implicitWidth: 240
    implicitHeight: Math.max(200, column.implicitHeight + 28)
    scale: card.isHovering ? 1.01 : 1.0
    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

    // The coloured shadow of a hovered card.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: 12
        color: Theme.alpha(card.tint, card.isHovering ? 0.18 : 0)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        objectName: "cardBackground"
        anchors.fill: parent
        radius: 12
        color: Theme.alpha(Theme.cardBackground, card.isHovering ? 0.85 : 0.6)
        border.width: 1
        border.color: Theme.alpha(card.tint, card.isHovering ? 0.4 : 0.15)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Rectangle {
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
                radius: 10
                color: Theme.alpha(card.tint, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: card.icon
                    size: Theme.fontTitle3 + 2
                    color: card.tint
                }
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: menuButton
                objectName: "templateMenuButton"
                visible: card.isCustom
                Layout.preferredWidth: 24
                Layout.alignment: Qt.AlignTop
                opacity: card.isHovering ? 1.0 : 0.6
                Behavior on opacity { NumberAnimation { duration: 150 } }
                onClicked: menu.popup(menuButton, 0, menuButton.height)
                contentItem: Icon {
                    name: "ellipsis.circle"
                    size: 16
                    color: Theme.secondaryLabel
                }
                MacMenu {
                    id: menu
                    objectName: "templateMenu"
                    MenuItem {
                        objectName: "editTemplateItem"
                        text: "Edit"
                        visible: card.canEdit
                        height: visible ? implicitHeight : 0
                        onTriggered: card.edit()
                    }
                    MenuSeparator {
                        visible: card.canDelete
                        height: visible ? implicitHeight : 0
                    }
                    MenuItem {
                        objectName: "deleteTemplateItem"
                        text: "Delete"
                        visible: card.canDelete
                        height: visible ? implicitHeight : 0
                        palette.windowText: Theme.systemRed
                        onTriggered: card.remove()
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "templateName"
                Layout.fillWidth: true
                text: card.name
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "templateDescription"
                Layout.fillWidth: true
                text: card.description
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }

        RowLayout {
            spacing: 6
            Icon {
                name: "clock"
                size: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
            Text {
                objectName: "templateMinutes"
                textFormat: Text.PlainText
                text: card.minutesText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
            Text {
                visible: card.agendaCountText.length > 0
                text: "·"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
            Icon {
                visible: card.agendaCountText.length > 0
                name: "list.bullet"
                size: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
            Text {
                objectName: "templateAgendaCount"
                visible: card.agendaCountText.length > 0
                textFormat: Text.PlainText
                text: card.agendaCountText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }

        Item { Layout.fillHeight: true }

        Button {
            id: useButton
            objectName: "useTemplateButton"
            Layout.fillWidth: true
            text: "Use Template"
            onClicked: card.use()
            contentItem: Text {
                textFormat: Text.PlainText
                text: useButton.text
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCallout + 1
                font.weight: Font.Medium
                color: Theme.textOnFill(useButton.fill)
            }
            // The template's colour, darkened where its label would not read at 4.5:1.
            readonly property color fill: Theme.readableFill(card.tint)
            background: Rectangle {
                objectName: "useTemplateFill"
                implicitHeight: 28
                radius: Theme.radiusSmall
                color: useButton.down ? Qt.darker(useButton.fill, 1.15) : useButton.fill
            }
        }
    }

    HoverHandler { id: hover }
}
