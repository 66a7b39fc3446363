pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.AI
import Tanvo.Views
import Tanvo.Views.Compose

// "What changed since last week?" for the whole workspace (no project) or one project: the
// header with the Generate/Refresh button, then the quiet-week note, or the week's tiles, the
// change feed and the AI narrative. Self-contained: it reads the store and reports nothing back.
Rectangle {
    id: card
    objectName: "deltaDigestCard"
    // The project of a project card; empty for the whole workspace.
    property alias projectID: cardModel.projectID
    readonly property alias viewModel: cardModel
    // The narrative's text, finished or streaming: 0.95 of the body size, with amber bullets.
    readonly property int narrativeFontSize: Math.round(Theme.fontBody * 0.95)

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: Theme.alpha(Theme.cardBackground, 0.85)
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.4)

    MacDeltaDigestCardViewModel {
        id: cardModel
    }

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 14

        // Header: badge, title and subtitle, the Generate/Refresh button.
        Item {
            objectName: "deltaHeader"
            width: parent.width
            height: Math.max(36, titles.implicitHeight, generateButton.implicitHeight)
            Rectangle {
                id: badge
                width: 36
                height: 36
                radius: 10
                color: Theme.alpha(Theme.amber, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: "arrow.triangle.swap"
                    size: Theme.fontBody + 2
                    font.weight: Font.DemiBold
                    color: Theme.amber
                }
            }
            Column {
                id: titles
                anchors.left: badge.right
                anchors.leftMargin: 12
                anchors.right: generateButton.left
                anchors.rightMargin: 12
                spacing: 2
                Text {
                    objectName: "deltaTitle"
                    width: parent.width
                    text: "What changed since last week?"
                    textFormat: Text.PlainText
                    // A narrow card (the Today page at 1024 wide) breaks the question onto a
                    // second line rather than cut it.
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle3
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    objectName: "deltaSubtitle"
                    width: parent.width
                    text: cardModel.headerSubtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            AbstractButton {
                id: generateButton
                objectName: "deltaGenerateButton"
                anchors.right: parent.right
                anchors.top: parent.top
                enabled: cardModel.canGenerate
                opacity: cardModel.hasChanges ? 1.0 : 0.5
                hoverEnabled: true
                ToolTip.visible: hovered && Window.window !== null
                ToolTip.text: cardModel.generateHelpText
                leftPadding: 10
                rightPadding: 10
                topPadding: 5
                bottomPadding: 5
                onClicked: cardModel.generate()
                contentItem: Row {
                    spacing: cardModel.isBusy ? 6 : 5
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: cardModel.isBusy
                        running: visible
                        width: 14
                        height: 14
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !cardModel.isBusy
                        name: cardModel.generateSymbol
                        size: Theme.fontCaption2
                        font.weight: Font.DemiBold
                        color: Theme.amber
                    }
                    Text {
                        objectName: "deltaGenerateLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: cardModel.isBusy ? "Writing…" : cardModel.generateLabel
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.amber
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.alpha(Theme.amber, cardModel.isBusy ? 0.15 : 0.12)
                    border.width: cardModel.isBusy ? 0 : 0.5
                    border.color: Theme.alpha(Theme.amber, 0.25)
                }
            }
        }

        // Until the first snapshot is built.
        Item {
            objectName: "deltaLoading"
            visible: !cardModel.hasSnapshot
            width: parent.width
            height: 40
            BusyIndicator {
                anchors.centerIn: parent
                running: parent.visible
                width: 18
                height: 18
            }
        }

        // Nothing changed.
        Row {
            objectName: "quietWeekView"
            visible: cardModel.hasSnapshot && !cardModel.hasChanges
            width: parent.width
            spacing: 10
            Icon {
                id: sealIcon
                topPadding: 1
                name: "checkmark.seal"
                size: Theme.fontBody + 2
                color: Theme.emerald
            }
            Column {
                width: parent.width - sealIcon.width - 10
                spacing: 4
                Text {
                    width: parent.width
                    text: "Quiet week — nothing material changed."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    width: parent.width
                    text: "No new commitments, no rescheduled meetings, no risks moved. The card will fill in as activity picks up."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
        }

        // The tiles and the change feed.
        Column {
            objectName: "deltaStatsAndFeed"
            visible: cardModel.hasChanges
            width: parent.width
            spacing: 10
            // The four tiles share the row by what they show: a long label ("New commitments")
            // takes room from a short one ("Broken"). Where the row cannot show every label
            // whole (a narrow card), the tiles stand two by two, each label on its one line.
            GridLayout {
                id: tiles
                objectName: "statTiles"
                readonly property real oneRowWidth: {
                    let total = 0
                    for (let i = 0; i < tileRepeater.count; ++i) {
                        const tile = tileRepeater.itemAt(i)
                        total += tile ? tile.naturalWidth : 0
                    }
                    return total + Math.max(0, tileRepeater.count - 1) * tiles.columnSpacing
                }
                width: parent.width
                columns: tiles.oneRowWidth <= tiles.width || tileRepeater.count < 2 ? Math.max(1, tileRepeater.count) : 2
                columnSpacing: 8
                rowSpacing: 8
                Repeater {
                    id: tileRepeater
                    model: cardModel.statTiles
                    delegate: Rectangle {
                        id: tile
                        required property var modelData
                        readonly property real naturalWidth: Math.ceil(tileIcon.width + 6 + tileLabel.implicitWidth + 20)
                        objectName: "statTile"
                        Layout.fillWidth: true
                        Layout.preferredWidth: tile.naturalWidth
                        Layout.minimumWidth: 40
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: tileColumn.implicitHeight + 20
                        radius: 10
                        color: Theme.alpha(Theme.windowBackground, 0.5)
                        border.width: 0.5
                        border.color: Theme.alpha(Theme.border, 0.3)
                        Column {
                            id: tileColumn
                            x: 10
                            y: 10
                            width: tile.width - 20
                            spacing: 4
                            Row {
                                width: parent.width
                                spacing: 6
                                Icon {
                                    id: tileIcon
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: tile.modelData.icon
                                    size: Theme.fontCaption2
                                    font.weight: Font.Bold
                                    color: tile.modelData.color
                                }
                                Text {
                                    id: tileLabel
                                    objectName: "statLabel"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - tileIcon.width - 6
                                    text: tile.modelData.label
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    color: Theme.secondaryLabel
                                }
                            }
                            Text {
                                objectName: "statValue"
                                text: tile.modelData.value
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: 18
                                font.weight: Font.DemiBold
                                color: Theme.label
                            }
                        }
                    }
                }
            }
            Column {
                objectName: "deltaFeed"
                width: parent.width
                spacing: 6
                Repeater {
                    model: cardModel.feedItems
                    delegate: Row {
                        id: feedRow
                        required property var modelData
                        objectName: "feedRow"
                        width: parent.width
                        spacing: 8
                        Icon {
                            width: 14
                            name: feedRow.modelData.icon
                            size: Theme.fontCaption
                            font.weight: Font.Bold
                            color: feedRow.modelData.tint
                        }
                        Text {
                            objectName: "feedText"
                            width: parent.width - 22
                            text: feedRow.modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.label
                        }
                    }
                }
            }
        }

        // The AI narrative.
        Rectangle {
            objectName: "narrativeBox"
            visible: cardModel.hasChanges
            width: parent.width
            height: narrative.implicitHeight + 24
            radius: 10
            color: Theme.alpha(Theme.windowBackground, 0.5)
            border.width: 0.5
            border.color: Theme.alpha(Theme.border, 0.3)

            Column {
                id: narrative
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8

                Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "wand.and.stars"
                        size: Theme.fontCaption2
                        font.weight: Font.Bold
                        color: Theme.amber
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "AI NARRATIVE"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.4
                        color: Theme.secondaryLabel
                    }
                }

                Row {
                    objectName: "narrativeInvitation"
                    visible: cardModel.narrativeState === "invitation"
                    width: parent.width
                    spacing: 8
                    Icon {
                        id: sparkle
                        name: "sparkles"
                        size: Theme.fontBody
                        color: Theme.amber
                    }
                    Text {
                        width: parent.width - sparkle.width - 8
                        text: "Tap <b>Generate</b> for a 2–3 paragraph AI write-up plus bulleted highlights of what shifted this week."
                        textFormat: Text.StyledText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }

                Row {
                    objectName: "narrativeReading"
                    visible: cardModel.narrativeState === "reading"
                    spacing: 8
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        running: parent.visible
                        width: 14
                        height: 14
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Reading the past 7 days…"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }

                Column {
                    objectName: "streamingNarrative"
                    visible: cardModel.narrativeState === "streaming"
                    width: parent.width
                    spacing: 8
                    MacThinkingDisclosureView {
                        objectName: "narrativeThinking"
                        width: parent.width
                        visible: cardModel.streamingThinking.length > 0
                        thinkingContent: cardModel.streamingThinking
                        isActivelyThinking: cardModel.streamingIsThinking
                        isExpanded: cardModel.thinkingExpanded
                        onIsExpandedChanged: cardModel.thinkingExpanded = isExpanded
                    }
                    ComposeMarkdownText {
                        objectName: "streamingMarkdown"
                        width: parent.width
                        visible: cardModel.streamingMarkdown.length > 0
                        fontSize: card.narrativeFontSize
                        bulletColor: Theme.amber
                        selectable: false
                        markdown: cardModel.streamingMarkdown
                    }
                    Row {
                        spacing: 6
                        BusyIndicator {
                            anchors.verticalCenter: parent.verticalCenter
                            running: parent.visible
                            width: 12
                            height: 12
                        }
                        Text {
                            objectName: "streamingStatus"
                            anchors.verticalCenter: parent.verticalCenter
                            text: cardModel.streamingStatusText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            color: Theme.secondaryLabel
                        }
                    }
                }

                Column {
                    objectName: "finishedNarrative"
                    visible: cardModel.narrativeState === "finished"
                    width: parent.width
                    spacing: 6
                    ComposeMarkdownText {
                        objectName: "narrativeText"
                        width: parent.width
                        fontSize: card.narrativeFontSize
                        bulletColor: Theme.amber
                        markdown: cardModel.narrativeMarkdown
                    }
                    Text {
                        objectName: "narrativeGeneratedText"
                        text: cardModel.generatedText
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                }

                // A failed generation, also under a narrative that stays on show.
                Row {
                    objectName: "narrativeErrorRow"
                    visible: cardModel.showsError
                    width: parent.width
                    spacing: 6
                    Icon {
                        id: warning
                        name: "exclamationmark.triangle.fill"
                        size: Theme.fontCaption
                        color: Theme.systemOrange
                    }
                    Text {
                        objectName: "narrativeErrorText"
                        width: parent.width - warning.width - 6
                        text: cardModel.errorMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
            }
        }
    }
}
