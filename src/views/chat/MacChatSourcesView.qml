pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Chat

// The excerpts an answer cites: a "Sources" header with their number, a wrapping row of
// numbered chips (a click shows or hides the excerpt, a double-click opens the meeting), and an
// excerpt card under the chips for every open chip, in citation order.
Column {
    id: sourcesView
    objectName: "chatSourcesView"
    property var sources: []
    property color accent: Theme.indigo
    readonly property alias sourcesModel: sourcesModel

    spacing: 8

    MacChatSourcesViewModel {
        id: sourcesModel
        sources: sourcesView.sources
    }

    Row {
        objectName: "sourcesHeader"
        topPadding: 4
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "books.vertical.fill"
            size: Theme.fontCaption2
            color: Theme.alpha(sourcesView.accent, 0.8)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "SOURCES"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.DemiBold
            font.letterSpacing: 0.5
            color: Theme.secondaryLabel
        }
        Text {
            objectName: "sourcesCount"
            anchors.verticalCenter: parent.verticalCenter
            text: sourcesModel.countText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.Medium
            color: Theme.tertiaryLabel
        }
    }

    FlowingHStack {
        objectName: "sourceChips"
        width: sourcesView.width
        spacing: 6
        Repeater {
            model: sourcesModel
            delegate: AbstractButton {
                id: chip
                objectName: "sourceChip"
                required property int index
                required property string chipLabel
                required property string meetingTitle
                required property bool isExpanded
                required property string tooltip

                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                leftPadding: 8
                rightPadding: 8
                topPadding: 5
                bottomPadding: 5
                ToolTip.visible: chip.hovered && Window.window !== null
                ToolTip.text: chip.tooltip
                ToolTip.delay: 600
                onClicked: sourcesModel.toggleSource(chip.index)
                onDoubleClicked: sourcesModel.openSourceMeeting(chip.index)

                contentItem: Row {
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: number.implicitWidth + 10
                        height: number.implicitHeight + 2
                        radius: 4
                        color: Theme.alpha(sourcesView.accent, 0.15)
                        Text {
                            id: number
                            anchors.centerIn: parent
                            text: chip.chipLabel
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.Bold
                            color: sourcesView.accent
                        }
                    }
                    Text {
                        objectName: "sourceChipTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 220)
                        text: chip.meetingTitle
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.label
                    }
                    Icon {
                        objectName: "sourceChipChevron"
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.isExpanded ? "chevron.up" : "chevron.down"
                        size: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: Theme.alpha(Theme.cardBackground, chip.hovered ? 1 : 0.6)
                    border.width: chip.isExpanded ? 1 : 0.5
                    border.color: chip.isExpanded ? Theme.alpha(sourcesView.accent, 0.5) : Theme.alpha(Theme.border, 0.4)
                    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
                }
            }
        }
    }

    Repeater {
        model: sourcesModel
        delegate: Rectangle {
            id: card
            objectName: "excerptCard"
            required property int index
            required property string cardTitle
            required property string dateText
            required property string excerpt
            required property bool isExpanded

            visible: card.isExpanded
            width: sourcesView.width
            height: cardColumn.implicitHeight + 20
            radius: 10
            color: Theme.alpha(Theme.cardBackground, 0.55)
            border.width: 0.5
            border.color: Theme.alpha(Theme.border, 0.4)
            opacity: card.isExpanded ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }

            Column {
                id: cardColumn
                x: 10
                y: 10
                width: card.width - 20
                spacing: 6
                RowLayout {
                    width: parent.width
                    spacing: 8
                    // The title on one line when the row has the room; wrapped only when not.
                    // Its one-line width is measured apart and asked for in whole pixels: the
                    // layout places its items on whole pixels, and a fraction of a pixel less
                    // would put the title's last word on a line of its own.
                    TextMetrics {
                        id: titleMetrics
                        text: card.cardTitle
                        font: cardTitle.font
                    }
                    Text {
                        id: cardTitle
                        objectName: "excerptCardTitle"
                        Layout.fillWidth: true
                        Layout.preferredWidth: Math.ceil(titleMetrics.advanceWidth) + 1
                        Layout.maximumWidth: Math.ceil(titleMetrics.advanceWidth) + 1
                        text: card.cardTitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.label
                    }
                    Text {
                        text: card.dateText
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        objectName: "openMeetingButton"
                        focusPolicy: Qt.NoFocus
                        onClicked: sourcesModel.openSourceMeeting(card.index)
                        contentItem: Row {
                            spacing: 4
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "arrow.up.right.square"
                                size: Theme.fontCaption2
                                color: sourcesView.accent
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Open meeting"
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: sourcesView.accent
                            }
                        }
                    }
                }
                TextEdit {
                    objectName: "excerptText"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: card.excerpt
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCallout
                    color: Theme.secondaryLabel
                    selectionColor: Theme.alpha(Theme.indigo, 0.3)
                    selectedTextColor: Theme.label
                }
            }
        }
    }
}
