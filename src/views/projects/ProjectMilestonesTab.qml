pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The project's milestones by due date: the status button completes or reopens one, the rest of
// the row opens it in the editor.
Column {
    id: tab
    required property MacProjectDetailViewModel viewModel
    // The page's Flickable, which scrolls this tab with the rest of the page: only the rows in
    // its view are made, of a project's thousands of milestones.
    property Flickable flickable
    readonly property color tint: Theme.fromHex(tab.viewModel.colorHex)
    spacing: 14

    ProjectTabHeader {
        width: tab.width
        title: "Milestones"
        addTitle: "Add Milestone"
        tint: tab.tint
        onAddClicked: tab.viewModel.sheet = "addMilestone"
    }
    ProjectEmptyState {
        objectName: "noMilestonesState"
        width: tab.width
        visible: tab.viewModel.milestoneRows.count === 0
        symbol: "flag.checkered"
        title: "No Milestones Yet"
        message: "Define the key deliverables for this project — completion drives the progress meter."
    }
    NestedListView {
        id: milestoneList
        objectName: "milestoneList"
        width: tab.width
        spacing: tab.spacing
        flickable: tab.flickable
        model: tab.viewModel.milestoneRows
        delegate: Rectangle {
            id: milestoneCard
            required property string milestoneID
            required property string title
            required property string details
            required property string dueText
            required property string owner
            required property string statusSymbol
            required property string statusColor
            required property string statusText
            required property bool isCompleted
            required property string toggleToolTip
            objectName: "milestoneRow"
            width: milestoneList.width
            implicitHeight: milestoneContent.implicitHeight + 24
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(milestoneCard)
            radius: 10
            color: Theme.cardBackground
            RowLayout {
                id: milestoneContent
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 12
                AbstractButton {
                    id: toggle
                    objectName: "milestoneToggle"
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    hoverEnabled: true
                    ToolTip.visible: toggle.hovered && Window.window !== null
                    ToolTip.text: milestoneCard.toggleToolTip
                    onClicked: tab.viewModel.toggleMilestoneCompletion(milestoneCard.milestoneID)
                    contentItem: Icon {
                        name: milestoneCard.statusSymbol
                        size: Theme.fontTitle3 + 2
                        color: Theme.fromHex(milestoneCard.statusColor)
                    }
                }
                AbstractButton {
                    objectName: "milestoneDetailsButton"
                    Layout.fillWidth: true
                    onClicked: tab.viewModel.editMilestone(milestoneCard.milestoneID)
                    contentItem: RowLayout {
                        spacing: 8
                        Column {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                objectName: "milestoneTitle"
                                width: parent.width
                                text: milestoneCard.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSubheadline + 1
                                font.weight: Font.Medium
                                font.strikeout: milestoneCard.isCompleted
                                color: milestoneCard.isCompleted ? Theme.secondaryLabel : Theme.label
                            }
                            Text {
                                width: parent.width
                                visible: milestoneCard.details.length > 0
                                text: milestoneCard.details
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: Theme.secondaryLabel
                            }
                            Row {
                                spacing: 8
                                ProjectCountLabel {
                                    visible: milestoneCard.dueText.length > 0
                                    symbol: "calendar"
                                    title: milestoneCard.dueText
                                    tint: Theme.tertiaryLabel
                                }
                                ProjectCountLabel {
                                    visible: milestoneCard.owner.length > 0
                                    symbol: "person.fill"
                                    title: milestoneCard.owner
                                    tint: Theme.tertiaryLabel
                                }
                                Text {
                                    objectName: "milestoneStatusText"
                                    text: milestoneCard.statusText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    font.weight: Font.DemiBold
                                    color: Theme.fromHex(milestoneCard.statusColor)
                                }
                            }
                        }
                        Icon { name: "chevron.right"; size: Theme.fontCaption; color: Theme.tertiaryLabel }
                    }
                }
            }
        }
    }
}
