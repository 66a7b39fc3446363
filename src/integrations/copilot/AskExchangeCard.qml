pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// One question, its answer as it streams in, and its numbered sources.
ColumnLayout {
    id: card
    required property string rowId
    required property string question
    required property string answer
    required property string answerState
    required property bool isStreaming
    required property var sources
    signal rerunRequested()
    signal sourceOpened(string meetingID)

    spacing: Theme.spacingSmall

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: questionRow.implicitHeight + 2 * Theme.spacingMedium
        radius: Theme.radiusMedium
        color: Theme.alpha(Theme.indigo, 0.12)
        RowLayout {
            id: questionRow
            anchors.fill: parent
            anchors.margins: Theme.spacingMedium
            Text {
                objectName: "exchangeQuestion"
                Layout.fillWidth: true
                text: card.question
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Button {
                objectName: "rerunButton"
                flat: true
                enabled: !card.isStreaming
                hoverEnabled: true
                ToolTip.visible: hovered && Window.window !== null
                ToolTip.text: "Re-run with fresh context"
                onClicked: card.rerunRequested()
                contentItem: Icon { name: "arrow.clockwise"; size: Theme.fontCaption; color: Theme.secondaryLabel }
                background: Rectangle { radius: width / 2; color: Theme.hoverFill }
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: answerColumn.implicitHeight + 2 * Theme.spacingMedium
        radius: Theme.radiusMedium
        color: Theme.alpha(Theme.secondaryLabel, 0.06)
        ColumnLayout {
            id: answerColumn
            anchors.fill: parent
            anchors.margins: Theme.spacingMedium
            spacing: Theme.spacingSmall
            RowLayout {
                visible: card.answerState === "searching"
                BusyIndicator { implicitWidth: 14; implicitHeight: 14; running: parent.visible }
                Text {
                    text: "Searching past meetings…"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            Text {
                visible: card.answerState === "empty"
                text: "(no answer)"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.tertiaryLabel
            }
            TextEdit {
                objectName: "exchangeAnswer"
                visible: card.answerState === "answer"
                Layout.fillWidth: true
                text: answerBound.displayText
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                color: Theme.label
                // An answer of megabytes is laid out only in part.
                LongTextBound {
                    id: answerBound
                    text: card.answer
                }
            }
            Repeater {
                model: card.sources
                delegate: Button {
                    id: sourceButton
                    required property var modelData
                    objectName: "source_" + modelData.index
                    flat: true
                    hoverEnabled: true
                    onClicked: card.sourceOpened(modelData.meetingID)
                    // The excerpt is the meeting's own text.
                    PlainToolTip {
                        visible: sourceButton.hovered
                        text: sourceButton.modelData.excerpt
                    }
                    contentItem: RowLayout {
                        spacing: Theme.spacingSmall
                        Text {
                            textFormat: Text.PlainText
                            text: sourceButton.modelData.label
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.bold: true
                            color: Theme.secondaryLabel
                        }
                        Text {
                            text: sourceButton.modelData.meetingTitle
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            font.weight: Font.Medium
                            color: Theme.secondaryLabel
                        }
                        Icon { name: "arrow.up.right.square"; size: Theme.fontCaption2; color: Theme.tertiaryLabel }
                    }
                    background: Item {}
                }
            }
        }
    }
}
