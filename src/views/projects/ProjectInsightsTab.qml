pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The insights: the AI status report card, the stored executive summary and risks digest that
// Regenerate writes, and the weekly digest with Copy.
Column {
    id: tab
    required property MacProjectDetailViewModel viewModel
    readonly property color tint: Theme.fromHex(tab.viewModel.colorHex)
    spacing: 14

    Component.onCompleted: tab.viewModel.loadCachedStatusReport()

    ProjectCardHeader {
        width: tab.width
        title: "AI Insights"
        ProjectPill {
            objectName: "regenerateButton"
            symbol: tab.viewModel.insightsBusy ? "hourglass" : "arrow.clockwise"
            title: "Regenerate"
            tint: tab.tint
            enabled: !tab.viewModel.insightsBusy
            onClicked: tab.viewModel.regenerateInsights()
        }
    }

    Rectangle {
        objectName: "statusReportCard"
        width: tab.width
        implicitHeight: reportColumn.implicitHeight + 32
        radius: 12
        color: Theme.cardBackground
        border.width: 0.5
        border.color: Theme.alpha(tab.tint, 0.25)
        Column {
            id: reportColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            RowLayout {
                width: parent.width
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Row {
                        spacing: 6
                        Icon { name: "wand.and.stars"; color: tab.tint }
                        Text {
                            text: "Status Report"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.DemiBold
                            color: Theme.label
                        }
                    }
                    Text {
                        objectName: "reportSubtitle"
                        width: parent.width
                        text: tab.viewModel.reportSubtitle
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
                Row {
                    visible: tab.viewModel.isReportStreaming
                    spacing: 6
                    BusyIndicator {
                        width: 14
                        height: 14
                        running: parent.visible
                    }
                    Text {
                        objectName: "streamingLabel"
                        text: tab.viewModel.streamingLabel
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                }
                ProjectPill {
                    objectName: "generateReportButton"
                    visible: !tab.viewModel.isReportStreaming
                    symbol: tab.viewModel.hasReport ? "arrow.clockwise" : "sparkles"
                    title: tab.viewModel.hasReport ? "Refresh" : "Generate"
                    tint: tab.tint
                    onClicked: tab.viewModel.generateStatusReport()
                }
            }
            Flow {
                width: parent.width
                spacing: 18
                Repeater {
                    model: tab.viewModel.reportStats
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        objectName: "reportStatChip"
                        width: chipRow.implicitWidth + 16
                        height: chipRow.implicitHeight + 8
                        radius: height / 2
                        color: Theme.alpha(tab.tint, 0.1)
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 5
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: chip.modelData.symbol
                                size: Theme.fontCaption2
                                color: tab.tint
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: String(chip.modelData.count)
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                font.weight: Font.DemiBold
                                color: Theme.label
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.label
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                color: Theme.secondaryLabel
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "reportError"
                width: parent.width
                visible: tab.viewModel.reportError.length > 0
                text: tab.viewModel.reportError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.systemRed
            }
            Column {
                objectName: "streamingArea"
                width: parent.width
                spacing: 8
                visible: tab.viewModel.isReportStreaming
                // The reasoning as a disclosure in the column: opened, it pushes the answer down
                // and stays inside the card. It starts closed each time it comes on screen.
                Column {
                    id: reasoning
                    objectName: "reasoningDisclosure"
                    property bool expanded: false
                    width: parent.width
                    spacing: 4
                    visible: tab.viewModel.streamingThinking.length > 0
                    onVisibleChanged: if (!visible) expanded = false
                    AbstractButton {
                        objectName: "reasoningToggle"
                        onClicked: reasoning.expanded = !reasoning.expanded
                        contentItem: Row {
                            spacing: 4
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chevron.right"
                                size: Theme.fontCaption2
                                rotation: reasoning.expanded ? 90 : 0
                                color: Theme.secondaryLabel
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Reasoning"
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                color: Theme.secondaryLabel
                            }
                        }
                    }
                    Rectangle {
                        objectName: "reasoningBox"
                        visible: reasoning.expanded
                        width: parent.width
                        height: thinking.implicitHeight + 16
                        radius: 6
                        color: Theme.alpha(Theme.secondaryLabel, 0.06)
                        Text {
                            id: thinking
                            objectName: "reasoningText"
                            x: 8
                            y: 8
                            width: parent.width - 16
                            text: tab.viewModel.streamingThinking
                            textFormat: Text.PlainText
                            wrapMode: Text.WrapAnywhere
                            font.family: "monospace"
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }
                }
                MarkdownView {
                    objectName: "streamingReport"
                    width: parent.width
                    visible: tab.viewModel.streamingMarkdown.length > 0
                    selectable: false
                    markdown: tab.viewModel.streamingMarkdown
                }
            }
            Column {
                width: parent.width
                spacing: 8
                visible: !tab.viewModel.isReportStreaming && tab.viewModel.hasReport
                MarkdownView {
                    objectName: "reportText"
                    width: parent.width
                    markdown: tab.viewModel.reportMarkdown
                }
                RowLayout {
                    width: parent.width
                    Text {
                        objectName: "reportGeneratedText"
                        Layout.fillWidth: true
                        text: "Generated " + tab.viewModel.reportAgeText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                    AbstractButton {
                        objectName: "copyReportButton"
                        onClicked: tab.viewModel.copyStatusReport()
                        contentItem: Text {
                            text: "Copy"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }
                }
            }
            Text {
                objectName: "reportHint"
                width: parent.width
                visible: !tab.viewModel.isReportStreaming && !tab.viewModel.hasReport
                // Fixed texts of this card; the second has its one bold word.
                text: tab.viewModel.meetingCount === 0
                      ? "Link at least one meeting to this project to generate an AI status report."
                      : "Tap <b>Generate</b> for an AI-written status report based on the linked meetings, decisions, action items, risks, and milestones."
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
    }

    Repeater {
        model: [
            { title: "Executive Summary", symbol: "text.alignleft", body: tab.viewModel.aiSummary, name: "executiveSummary" },
            { title: "Risks & Blockers", symbol: "exclamationmark.triangle.fill", body: tab.viewModel.aiRisks, name: "risksDigest" },
        ]
        delegate: ProjectCard {
            id: section
            required property var modelData
            objectName: section.modelData.name
            width: tab.width
            visible: section.modelData.body.length > 0
            ProjectCardHeader {
                width: parent.width
                symbol: section.modelData.symbol
                symbolColor: tab.tint
                title: section.modelData.title
            }
            MarkdownTextView {
                objectName: "insightBody"
                width: parent.width
                markdownText: section.modelData.body
            }
        }
    }

    ProjectCard {
        objectName: "weeklyDigestCard"
        width: tab.width
        ProjectCardHeader {
            width: parent.width
            symbol: "doc.on.doc"
            title: "Weekly Digest"
            AbstractButton {
                objectName: "copyDigestButton"
                onClicked: tab.viewModel.copyWeeklyDigest()
                contentItem: Text {
                    text: "Copy"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.indigo
                }
            }
        }
        Rectangle {
            width: parent.width
            implicitHeight: digestText.implicitHeight + 24
            radius: 10
            color: Theme.alpha(Theme.secondaryLabel, 0.06)
            Text {
                id: digestText
                objectName: "weeklyDigestText"
                x: 12
                y: 12
                width: parent.width - 24
                text: tab.viewModel.weeklyDigest
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: "monospace"
                font.pixelSize: Theme.fontCaption
                color: Theme.label
            }
        }
    }

    Text {
        objectName: "lastGeneratedText"
        visible: tab.viewModel.lastInsightsText.length > 0
        text: tab.viewModel.lastInsightsText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        color: Theme.tertiaryLabel
    }
}
