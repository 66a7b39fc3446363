pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Search

// The results page of the sidebar's text search: the header, then one section per record kind
// with hits, or the empty state.
Rectangle {
    id: view
    objectName: "globalSearchView"
    property string query
    property int perSectionLimit: 8
    // A hit was clicked: its destination's kind and identifier.
    signal selected(string kind, string identifier)

    color: Theme.windowBackground

    MacGlobalSearchViewModel {
        id: viewModel
        query: view.query
        perSectionLimit: view.perSectionLimit
    }
    property alias searchModel: viewModel

    ThemedScrollView {
        id: scroll
        anchors.fill: parent
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 18

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingHuge
                Layout.rightMargin: Theme.spacingHuge
                Layout.topMargin: Theme.spacingHuge
                spacing: Theme.spacingCompact
                RowLayout {
                    spacing: Theme.spacingRegular
                    Icon {
                        name: "magnifyingglass"
                        size: Theme.fontTitle2
                        color: Theme.secondaryLabel
                    }
                    Text {
                        text: "Search"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontTitle2 + 5
                        font.bold: true
                        color: Theme.label
                    }
                }
                Text {
                    objectName: "resultsLine"
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    text: "Results for <b>" + viewModel.quotedQuery.replace(/&/g, "&amp;").replace(/</g, "&lt;") + "</b>"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.secondaryLabel
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "matchCount"
                    visible: !viewModel.hasNoHits
                    textFormat: Text.PlainText
                    text: viewModel.matchCountText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.tertiaryLabel
                }
            }

            ColumnLayout {
                objectName: "noMatches"
                visible: viewModel.hasNoHits
                Layout.fillWidth: true
                Layout.topMargin: 100
                Layout.bottomMargin: 40
                spacing: Theme.spacingRegular
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "magnifyingglass.circle"
                    size: 44
                    color: Theme.tertiaryLabel
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No matches"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 380
                    textFormat: Text.PlainText
                    text: viewModel.noMatchesText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.secondaryLabel
                }
            }

            Repeater {
                objectName: "sections"
                model: viewModel.shownSections
                delegate: ColumnLayout {
                    id: section
                    required property string title
                    required property string icon
                    required property string color
                    required property int count
                    required property var rows
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingHuge
                    Layout.rightMargin: Theme.spacingHuge
                    spacing: Theme.spacingMedium
                    RowLayout {
                        spacing: Theme.spacingCompact
                        Icon {
                            name: section.icon
                            size: Theme.fontCaption
                            color: section.color
                        }
                        Text {
                            objectName: "sectionTitle"
                            textFormat: Text.PlainText
                            text: section.title.toUpperCase()
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.6
                            color: Theme.secondaryLabel
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "(" + section.count + ")"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.tertiaryLabel
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Repeater {
                        model: section.rows
                        delegate: MacSearchResultRow {
                            required property var modelData
                            objectName: "searchResultRow"
                            Layout.fillWidth: true
                            title: modelData.title
                            subtitle: modelData.subtitle
                            icon: modelData.icon
                            tint: modelData.tint
                            onClicked: view.selected(modelData.kind, modelData.identifier)
                        }
                    }
                }
            }

            Item { Layout.preferredHeight: Theme.spacingHuge }
        }
    }
}
