pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.MeetingDetail
import Tanvo.AI

// "Story so far": the facts of the meeting's recurring series (count, cadence, recurring topics,
// closed and open items) and its story, written on request and streamed while it is written.
Rectangle {
    id: card
    objectName: "seriesStoryCard"
    required property MacMeetingDetailViewModel detail
    readonly property MacSeriesStoryCardViewModel story: storyModel
    readonly property color accent: Theme.violet
    readonly property int storyFontSize: Math.round(Theme.fontBody * 0.95)

    implicitHeight: content.implicitHeight + 28
    radius: 12
    color: Theme.alpha(Theme.cardBackground, 0.85)
    border.width: 0.5
    border.color: Theme.alpha(card.accent, 0.35)

    MacSeriesStoryCardViewModel {
        id: storyModel
        detail: card.detail
    }

    component Spinner: BusyIndicator {
        width: 12
        height: 12
        padding: 0
        running: visible
    }

    component Pill: Rectangle {
        id: pill
        property string symbol
        property string text
        property color tint
        implicitWidth: pillRow.implicitWidth + 16
        implicitHeight: pillRow.implicitHeight + 6
        radius: height / 2
        color: Theme.alpha(pill.tint, 0.12)
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: pill.symbol
                size: Theme.fontCaption2
                font.weight: Font.Bold
                color: pill.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.Medium
                color: Theme.label
            }
        }
    }

    Column {
        id: content
        x: 14
        y: 14
        width: card.width - 28
        spacing: 12

        // Header: badge, title and facts, the button.
        Item {
            width: parent.width
            implicitHeight: Math.max(28, titleColumn.implicitHeight, storyButton.implicitHeight)
            Rectangle {
                id: storyBadge
                width: 28
                height: 28
                radius: 8
                color: Theme.alpha(card.accent, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: "book.closed.fill"
                    size: Theme.fontCaption
                    font.weight: Font.Bold
                    color: card.accent
                }
            }
            Column {
                id: titleColumn
                anchors.left: storyBadge.right
                anchors.leftMargin: 10
                anchors.right: storyButton.left
                anchors.rightMargin: 10
                spacing: 2
                Text {
                    text: "Story so far"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    objectName: "storyStatsLine"
                    visible: storyModel.hasSnapshot
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: storyModel.statsLine
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
            }
            AbstractButton {
                id: storyButton
                objectName: "storyButton"
                anchors.right: parent.right
                enabled: !storyModel.isGeneratingThisSeries
                implicitWidth: buttonRow.implicitWidth + 16
                implicitHeight: buttonRow.implicitHeight + 8
                onClicked: storyModel.generateStory()
                background: Rectangle {
                    radius: height / 2
                    color: Theme.alpha(card.accent, storyModel.isGeneratingThisSeries ? 0.15 : 0.12)
                    border.width: storyModel.isGeneratingThisSeries ? 0 : 0.5
                    border.color: Theme.alpha(card.accent, 0.25)
                }
                contentItem: Item {
                    Row {
                        id: buttonRow
                        anchors.centerIn: parent
                        spacing: storyModel.isGeneratingThisSeries ? 6 : 4
                        Spinner {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: storyModel.isGeneratingThisSeries
                        }
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !storyModel.isGeneratingThisSeries
                            name: storyModel.buttonSymbol
                            size: Theme.fontCaption2
                            font.weight: Font.DemiBold
                            color: card.accent
                        }
                        Text {
                            objectName: "storyButtonLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: storyModel.isGeneratingThisSeries ? "Writing…" : storyModel.buttonLabel
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.DemiBold
                            color: card.accent
                        }
                    }
                }
            }
        }

        // Before the first read of the facts.
        Item {
            visible: !storyModel.hasSnapshot
            width: parent.width
            implicitHeight: 28
            Spinner { anchors.centerIn: parent }
        }

        Column {
            visible: storyModel.hasSnapshot
            width: parent.width
            spacing: 8

            FlowLayout {
                objectName: "storyTopicChips"
                visible: storyModel.topicChips.length > 0
                width: parent.width
                spacing: 6
                lineSpacing: 6
                Repeater {
                    model: storyModel.topicChips
                    ContinuityChip {
                        required property string modelData
                        text: modelData
                        tint: card.accent
                    }
                }
            }

            Row {
                objectName: "storyPills"
                visible: storyModel.showsClosedPill || storyModel.showsOpenPill
                spacing: 8
                Pill {
                    objectName: "closedPill"
                    visible: storyModel.showsClosedPill
                    symbol: "checkmark.circle.fill"
                    text: storyModel.closedPillText
                    tint: Theme.emerald
                }
                Pill {
                    objectName: "openPill"
                    visible: storyModel.showsOpenPill
                    symbol: "circle.dashed"
                    text: storyModel.openPillText
                    tint: Theme.amber
                }
            }

            // The story.
            Column {
                objectName: "storyText"
                visible: storyModel.storyState === "story"
                width: parent.width
                spacing: 4
                MarkdownView {
                    width: parent.width
                    markdown: storyModel.storyState === "story" ? storyModel.narrativeMarkdown : ""
                    fontSize: card.storyFontSize
                    selectable: true
                }
                Text {
                    objectName: "storyGeneratedLine"
                    text: storyModel.generatedText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.tertiaryLabel
                }
            }

            // The story while it is written.
            Column {
                objectName: "storyStreaming"
                visible: storyModel.storyState === "streaming"
                width: parent.width
                spacing: 8
                MacThinkingDisclosureView {
                    visible: storyModel.streamingThinking.length > 0
                    width: parent.width
                    thinkingContent: storyModel.streamingThinking
                    isExpanded: storyModel.thinkingExpanded
                    isActivelyThinking: storyModel.streamingIsThinking
                    onIsExpandedChanged: storyModel.thinkingExpanded = isExpanded
                }
                MarkdownView {
                    visible: storyModel.streamingMarkdown.length > 0
                    width: parent.width
                    markdown: storyModel.streamingMarkdown
                    fontSize: card.storyFontSize
                    selectable: false
                }
                Row {
                    spacing: 6
                    Spinner { anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: storyModel.streamingIsThinking ? "Reasoning over the series…" : "Threading the story…"
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                }
            }

            Row {
                objectName: "storyReading"
                visible: storyModel.storyState === "reading"
                spacing: 8
                Spinner { anchors.verticalCenter: parent.verticalCenter }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Reading the series…"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }

            Row {
                objectName: "storyError"
                visible: storyModel.storyState === "error"
                width: parent.width
                spacing: 6
                Icon {
                    id: errorSymbol
                    anchors.verticalCenter: parent.verticalCenter
                    name: "exclamationmark.triangle.fill"
                    size: Theme.fontCaption
                    color: Theme.systemOrange
                }
                Text {
                    objectName: "storyErrorText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - errorSymbol.width - 6
                    wrapMode: Text.Wrap
                    text: storyModel.errorMessage
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.label
                }
            }

            Row {
                objectName: "storyInvitation"
                visible: storyModel.storyState === "invitation"
                width: parent.width
                spacing: 8
                Icon {
                    id: invitationSymbol
                    name: "sparkles"
                    size: Theme.fontBody
                    color: card.accent
                }
                Text {
                    width: parent.width - invitationSymbol.width - 8
                    wrapMode: Text.Wrap
                    // A fixed text of the card; only its bold word is markup.
                    text: "Tap <b>Generate</b> for a 1-2 paragraph narrative of what this series has been about."
                    textFormat: Text.StyledText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
        }
    }
}
