pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Search

// The ask-anything palette: a field above meaning-based hits grouped by kind. It never closes
// itself: `picked` with an empty kind asks the host to close it, with a kind the user chose a hit.
Rectangle {
    id: palette
    objectName: "semanticPaletteView"
    signal picked(string kind, string identifier)

    implicitWidth: 640
    implicitHeight: header.implicitHeight + 1 + Math.min(480, Math.max(320, results.implicitHeight))
    radius: 14
    color: Theme.cardBackground
    border.color: Theme.border
    clip: true

    MacGlobalSemanticPaletteViewModel {
        id: viewModel
        onPicked: function(kind, identifier) { palette.picked(kind, identifier) }
    }
    property alias paletteModel: viewModel

    // The field takes the keys as soon as the palette is made (in the same delivery as Ctrl+K),
    // so what is typed right after the shortcut is the query.
    Component.onCompleted: field.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            id: header
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingXLarge
            Layout.rightMargin: Theme.spacingXLarge
            Layout.topMargin: Theme.spacingLarge
            Layout.bottomMargin: Theme.spacingLarge
            spacing: Theme.spacingRegular
            Icon {
                name: "sparkle.magnifyingglass"
                size: Theme.fontTitle3
                color: Theme.secondaryLabel
            }
            TextField {
                id: field
                objectName: "paletteField"
                Layout.fillWidth: true
                placeholderText: "Ask anything across your meetings, notes, projects, PDFs…"
                placeholderTextColor: Theme.tertiaryLabel
                color: Theme.label
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle3
                background: null
                text: viewModel.query
                onTextEdited: viewModel.query = field.text
                onAccepted: viewModel.submitSelection()
                Keys.onEscapePressed: viewModel.close()
            }
            BusyIndicator {
                objectName: "paletteSpinner"
                visible: viewModel.isSearching
                running: viewModel.isSearching
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
            Icon {
                objectName: "paletteClose"
                name: "xmark.circle.fill"
                size: Theme.fontTitle3
                color: Theme.tertiaryLabel
                ToolTip.visible: closeHover.hovered && Window.window !== null
                ToolTip.text: "Close (Esc)"
                HoverHandler { id: closeHover }
                TapHandler { onTapped: viewModel.close() }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.hairline
            color: Theme.divider
        }

        Item {
            id: results
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: viewModel.resultsState === "results" ? list.contentHeight + 12 : 320

            ColumnLayout {
                objectName: "paletteUnavailable"
                visible: viewModel.resultsState === "unavailable"
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 440)
                spacing: Theme.spacingMedium
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "exclamationmark.triangle"
                    size: 28
                    color: Theme.tertiaryLabel
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Semantic search unavailable"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    Layout.fillWidth: true
                    text: "The English sentence embedder isn't available on this computer. The substring search in the sidebar still works."
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.secondaryLabel
                }
            }

            ColumnLayout {
                objectName: "paletteExamples"
                visible: viewModel.resultsState === "examples"
                anchors.fill: parent
                anchors.margins: 20
                spacing: 14
                Text {
                    text: "Try queries like…"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                    color: Theme.secondaryLabel
                }
                Repeater {
                    model: viewModel.exampleQueries
                    delegate: RowLayout {
                        id: example
                        required property string modelData
                        objectName: "paletteExample"
                        spacing: Theme.spacingMedium
                        Icon {
                            name: "arrow.right.circle"
                            color: Theme.tertiaryLabel
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "\u201C" + example.modelData + "\u201D"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline
                            color: Theme.label
                        }
                        TapHandler {
                            onTapped: {
                                field.text = example.modelData
                                viewModel.query = example.modelData
                            }
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }

            ListView {
                id: list
                objectName: "paletteResults"
                visible: viewModel.resultsState === "results"
                anchors.fill: parent
                anchors.margins: Theme.spacingCompact
                clip: true
                spacing: Theme.spacingSmall
                model: viewModel.groups
                delegate: ColumnLayout {
                    id: group
                    // Laid out before the list places it: its height is final (see DelegateLayout).
                    Component.onCompleted: DelegateLayout.settle(group)
                    required property var modelData
                    width: ListView.view.width
                    spacing: Theme.spacingSmall
                    RowLayout {
                        Layout.leftMargin: Theme.spacingLarge
                        Layout.topMargin: Theme.spacingMedium
                        spacing: Theme.spacingCompact
                        Text {
                            objectName: "paletteSection"
                            textFormat: Text.PlainText
                            text: group.modelData.section
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.5
                            color: Theme.secondaryLabel
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: group.modelData.countText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.tertiaryLabel
                        }
                    }
                    Repeater {
                        model: group.modelData.hits
                        delegate: Rectangle {
                            id: hit
                            required property var modelData
                            objectName: "paletteHit"
                            Layout.fillWidth: true
                            implicitHeight: hitRow.implicitHeight + 16
                            radius: Theme.radiusMedium
                            color: hit.modelData.isSelected ? Theme.alpha(hit.modelData.tint, 0.15) : "transparent"
                            RowLayout {
                                id: hitRow
                                anchors.fill: parent
                                anchors.leftMargin: Theme.spacingRegular
                                anchors.rightMargin: Theme.spacingRegular
                                anchors.topMargin: Theme.spacingMedium
                                anchors.bottomMargin: Theme.spacingMedium
                                spacing: Theme.spacingLarge
                                Rectangle {
                                    Layout.alignment: Qt.AlignTop
                                    Layout.preferredWidth: 32
                                    Layout.preferredHeight: 32
                                    radius: Theme.radiusMedium
                                    color: Theme.alpha(hit.modelData.tint, 0.18)
                                    Icon {
                                        anchors.centerIn: parent
                                        name: hit.modelData.icon
                                        size: 13
                                        color: hit.modelData.tint
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: Theme.spacingTiny
                                    Text {
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: hit.modelData.title
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontSubheadline
                                        font.weight: Font.DemiBold
                                        color: Theme.label
                                        maximumLineCount: 2
                                        wrapMode: Text.Wrap
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: hit.modelData.subtitle
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontCaption
                                        color: Theme.secondaryLabel
                                        maximumLineCount: 2
                                        wrapMode: Text.Wrap
                                        elide: Text.ElideRight
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: hit.modelData.scoreText
                                    font.family: "monospace"
                                    font.pixelSize: Theme.fontCaption2
                                    color: Theme.tertiaryLabel
                                }
                            }
                            TapHandler { onTapped: viewModel.pick(hit.modelData.id) }
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "paletteNoMatches"
                visible: viewModel.resultsState === "noMatches"
                anchors.centerIn: parent
                spacing: Theme.spacingMedium
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "questionmark.circle"
                    size: 30
                    color: Theme.tertiaryLabel
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No semantic matches"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Try rewording your query or check your spelling."
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.secondaryLabel
                }
            }
        }
    }
}
