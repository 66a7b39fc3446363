pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Ledger
import Tanvo.Views.Meetings

// One follow-up suggestion as a card: the reason's symbol on a tile of the priority colour, the
// meeting's title, the reason in words, count badges of related action items and deadlines, the
// suggested date and, while the pointer is over the card, a dismiss button. A click opens the
// meeting; the context menu opens or dismisses.
AbstractButton {
    id: card
    property string title
    property string reasonIcon
    property string reasonText
    property color tint: Theme.systemBlue
    // Each: "label", "icon", "color".
    property var badges: []
    property string suggestedDateText
    // The meeting's own date, beside its title.
    property string meetingDateText
    readonly property bool isHovering: card.hovered
    signal openRequested()
    signal dismissRequested()

    hoverEnabled: true
    padding: 14
    onClicked: card.openRequested()

    background: Rectangle {
        objectName: "followUpCardFill"
        radius: 12
        color: Theme.cardBackground
        border.width: 1
        border.color: Theme.alpha(card.tint, card.isHovering ? 0.35 : 0)
        Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }

    contentItem: RowLayout {
        spacing: 14
        Item {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 38
            implicitHeight: 38
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: Theme.alpha(card.tint, 0.15)
            }
            Icon {
                objectName: "reasonIcon"
                anchors.centerIn: parent
                name: card.reasonIcon
                size: Theme.fontTitle3 + 2
                color: card.tint
            }
        }
        Column {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 4
            Row {
                width: parent.width
                spacing: 6
                Text {
                    id: titleText
                    objectName: "followUpTitle"
                    width: Math.min(implicitWidth, parent.width - (meetingDate.visible ? meetingDate.implicitWidth + parent.spacing : 0))
                    text: card.title
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    id: meetingDate
                    objectName: "followUpMeetingDate"
                    anchors.baseline: titleText.baseline
                    visible: card.meetingDateText.length > 0
                    text: card.meetingDateText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            Text {
                objectName: "followUpReason"
                width: parent.width
                text: card.reasonText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
            Item {
                objectName: "badgeRow"
                visible: card.badges.length > 0
                width: parent.width
                height: badgeRow.implicitHeight + 2
                Row {
                    id: badgeRow
                    y: 2
                    spacing: 8
                    Repeater {
                        model: card.badges
                        delegate: Rectangle {
                            id: badge
                            required property var modelData
                            objectName: "followUpBadge"
                            implicitWidth: badgeContent.implicitWidth + 12
                            implicitHeight: badgeContent.implicitHeight + 4
                            radius: height / 2
                            color: Theme.alpha(badge.modelData.color, 0.12)
                            Row {
                                id: badgeContent
                                anchors.centerIn: parent
                                spacing: 3
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: badge.modelData.icon
                                    size: Theme.fontCaption2
                                    color: badge.modelData.color
                                }
                                Text {
                                    objectName: "followUpBadgeLabel"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: badge.modelData.label
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    color: badge.modelData.color
                                }
                            }
                        }
                    }
                }
            }
        }
        Item {
            Layout.preferredWidth: 8
        }
        Column {
            Layout.alignment: Qt.AlignTop | Qt.AlignRight
            spacing: 6
            Column {
                objectName: "suggestedDate"
                visible: card.suggestedDateText.length > 0
                anchors.right: parent.right
                spacing: 1
                Text {
                    objectName: "suggestedDateText"
                    anchors.right: parent.right
                    text: card.suggestedDateText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.DemiBold
                    color: card.tint
                }
                Text {
                    anchors.right: parent.right
                    text: "suggested"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
            }
            AbstractButton {
                objectName: "dismissButton"
                anchors.right: parent.right
                visible: card.isHovering
                hoverEnabled: true
                ToolTip.visible: hovered && Window.window !== null
                ToolTip.text: "Dismiss this suggestion"
                onClicked: card.dismissRequested()
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: Theme.fontSubheadline + 2
                    color: Theme.tertiaryLabel
                }
            }
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: function(eventPoint) { card.openContextMenu(eventPoint.position.x, eventPoint.position.y) }
    }
    // The Menu key and Shift+F10, on the card or its dismiss button, open the menu at the card.
    RowMenuKeys {
        target: card
        menu: card.contextMenu
        onRequested: function(row, x, y) { card.openContextMenu(x, y) }
    }
    // The card's menu at (`x`, `y`) in the card.
    function openContextMenu(x, y) {
        card.contextMenu = card.contextMenu ?? contextMenuComponent.createObject(card)
        card.contextMenu.popup(card, x, y)
    }
    // Made when first opened, then kept: every card of a long list would otherwise make its
    // menu. (Made from its component rather than by a Loader, whose own context a bound
    // component refuses.)
    property Menu contextMenu: null
    Component {
        id: contextMenuComponent
        MacMenu {
            objectName: "followUpMenu"
            MacMenuItem {
                objectName: "openMeetingItem"
                text: "Open Meeting"
                onTriggered: card.openRequested()
            }
            MenuSeparator {}
            MacMenuItem {
                objectName: "dismissSuggestionItem"
                text: "Dismiss Suggestion"
                isDestructive: true
                onTriggered: card.dismissRequested()
            }
        }
    }
}
