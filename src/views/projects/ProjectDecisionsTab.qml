pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The decision log: the decisions logged on the project, then those of its meetings, each of
// which opens its meeting. Only the rows in the page's view are made (a project's meetings may
// have logged thousands of decisions); Up and Down move from a row to the one before or after.
Column {
    id: tab
    required property MacProjectDetailViewModel viewModel
    // The page's Flickable, which scrolls this tab with the rest of the page.
    property Flickable flickable
    readonly property color tint: Theme.fromHex(tab.viewModel.colorHex)
    spacing: 14

    ProjectTabHeader {
        width: tab.width
        title: "Decisions Log"
        addTitle: "Log Decision"
        tint: tab.tint
        onAddClicked: tab.viewModel.sheet = "addDecision"
    }
    ProjectEmptyState {
        objectName: "noDecisionsState"
        width: tab.width
        visible: tab.viewModel.decisionRows.count === 0
        symbol: "checkmark.seal"
        title: "No Decisions Recorded"
        message: "Decisions captured in meetings will appear here, plus any you log manually."
    }
    NestedListView {
        id: decisionList
        objectName: "decisionList"
        width: tab.width
        spacing: 8
        flickable: tab.flickable
        model: tab.viewModel.decisionRows
        delegate: Item {
            id: entry
            required property int index
            required property string kind
            required property string label
            required property string decisionID
            required property string meetingID
            required property string summary
            required property string rationale
            required property string madeBy
            required property string dateText
            required property string meetingTitle
            readonly property bool fromMeeting: entry.meetingID.length > 0
            width: tab.width
            height: entry.kind === "header" ? headerText.implicitHeight + (entry.label === "FROM MEETINGS" ? 6 : 0) : row.implicitHeight
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(entry)
            // The keyboard's way into this row from the one before or after it.
            function takeFocus() {
                const target = card.enabled ? card : menuButton
                if (entry.kind !== "decision" || !target.visible)
                    return false
                target.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
            Keys.onUpPressed: decisionList.focusRow(entry.index - 1, -1)
            Keys.onDownPressed: decisionList.focusRow(entry.index + 1, 1)

            Text {
                id: headerText
                objectName: "decisionGroupLabel"
                visible: entry.kind === "header"
                anchors.bottom: parent.bottom
                text: entry.label
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                font.weight: Font.Bold
                color: Theme.secondaryLabel
            }
            RowLayout {
                id: row
                visible: entry.kind === "decision"
                width: parent.width
                spacing: 8
                AbstractButton {
                    id: card
                    objectName: "decisionCard"
                    Layout.fillWidth: true
                    enabled: entry.fromMeeting
                    hoverEnabled: true
                    padding: 10
                    ToolTip.visible: entry.fromMeeting && card.hovered && Window.window !== null
                    ToolTip.text: "Open source meeting"
                    onClicked: tab.viewModel.openMeeting(entry.meetingID)
                    contentItem: RowLayout {
                        spacing: 10
                        Column {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                objectName: "decisionSummary"
                                width: parent.width
                                text: entry.summary
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSubheadline + 1
                                font.weight: Font.Medium
                                color: Theme.label
                            }
                            Text {
                                width: parent.width
                                visible: entry.rationale.length > 0
                                text: entry.rationale
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: Theme.secondaryLabel
                            }
                            Row {
                                spacing: 8
                                Text {
                                    text: entry.dateText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    color: Theme.tertiaryLabel
                                }
                                ProjectCountLabel {
                                    visible: entry.madeBy.length > 0
                                    symbol: "person.fill"
                                    title: entry.madeBy
                                    tint: Theme.tertiaryLabel
                                }
                                ProjectCountLabel {
                                    visible: entry.fromMeeting
                                    symbol: "calendar"
                                    title: entry.meetingTitle
                                    tint: tab.tint
                                }
                            }
                        }
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            visible: entry.fromMeeting
                            name: "arrow.up.right.square"
                            size: Theme.fontCaption + 1
                            color: tab.tint
                        }
                    }
                    background: Rectangle {
                        radius: 10
                        color: Theme.cardBackground
                        border.width: entry.fromMeeting ? 0.5 : 0
                        border.color: Theme.alpha(tab.tint, 0.15)
                    }
                }
                RowActionsButton {
                    id: menuButton
                    objectName: "decisionMenuButton"
                    Layout.alignment: Qt.AlignTop
                    visible: !entry.fromMeeting
                    side: 26
                    symbolSize: Theme.fontBody
                    menu: Component {
                        MacMenu {
                            objectName: "decisionMenu"
                            ProjectMenuItem {
                                objectName: "deleteDecisionItem"
                                text: "Delete"
                                symbol: "trash"
                                isDestructive: true
                                onTriggered: tab.viewModel.deleteProjectDecision(entry.decisionID)
                            }
                        }
                    }
                }
            }
        }
    }
}
