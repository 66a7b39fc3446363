pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects
import Tanvo.Views.Compose

// The overview: four figures, the milestone progress, the week-over-week changes, the schedule, the lead and team, and
// the five newest linked meetings.
Column {
    id: overview
    required property MacProjectDetailViewModel viewModel
    readonly property color tint: Theme.fromHex(overview.viewModel.colorHex)
    spacing: 16

    RowLayout {
        objectName: "statsGrid"
        width: overview.width
        spacing: 12
        ProjectStatCard {
            objectName: "meetingsStat"
            Layout.fillWidth: true
            Layout.preferredWidth: 10
            symbol: "person.3.fill"
            tint: Theme.systemBlue
            value: String(overview.viewModel.meetingCount)
            label: "Meetings"
        }
        ProjectStatCard {
            objectName: "openTasksStat"
            Layout.fillWidth: true
            Layout.preferredWidth: 10
            symbol: "checklist"
            tint: Theme.indigo
            value: String(overview.viewModel.openTaskCount)
            label: "Open Tasks"
        }
        ProjectStatCard {
            objectName: "openRisksStat"
            Layout.fillWidth: true
            Layout.preferredWidth: 10
            symbol: "exclamationmark.triangle.fill"
            tint: Theme.systemOrange
            value: String(overview.viewModel.openRiskCount)
            label: "Open Risks"
        }
        ProjectStatCard {
            objectName: "daysLeftStat"
            Layout.fillWidth: true
            Layout.preferredWidth: 10
            symbol: "calendar"
            tint: overview.viewModel.isOverdue ? Theme.systemRed : Theme.secondaryLabel
            value: overview.viewModel.daysLeftText
            label: "Days Left"
        }
    }

    ProjectCard {
        objectName: "progressCard"
        width: overview.width
        visible: overview.viewModel.showsProgressCard
        ProjectCardHeader {
            width: parent.width
            symbol: "chart.line.uptrend.xyaxis"
            symbolColor: overview.tint
            title: "Progress"
            Text {
                objectName: "progressPercent"
                text: overview.viewModel.progressText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle3
                font.weight: Font.Bold
                color: overview.tint
            }
        }
        Rectangle {
            width: parent.width
            height: 6
            radius: 3
            color: Theme.alpha(overview.tint, 0.18)
            Rectangle {
                objectName: "progressFill"
                width: parent.width * overview.viewModel.progressBarValue
                height: parent.height
                radius: 3
                color: overview.tint
                Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            }
        }
        Text {
            objectName: "milestonesLine"
            visible: overview.viewModel.milestonesLine.length > 0
            text: overview.viewModel.milestonesLine
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }

    // Draws its own frame and keeps its own state; it only needs the project.
    MacDeltaDigestCard {
        width: overview.width
        projectID: overview.viewModel.projectID
    }

    ProjectCard {
        objectName: "scheduleCard"
        width: overview.width
        ProjectCardHeader {
            width: parent.width
            symbol: "calendar"
            title: "Schedule"
            ProjectPill {
                objectName: "scheduleEditButton"
                symbol: "pencil"
                title: "Edit"
                tint: "transparent"
                foreground: Theme.secondaryLabel
                onClicked: overview.viewModel.sheet = "edit"
            }
        }
        RowLayout {
            width: parent.width
            spacing: 16
            Repeater {
                model: [
                    { label: "STARTED", value: overview.viewModel.startedText },
                    { label: "TARGET", value: overview.viewModel.targetText },
                    { label: "COMPLETED", value: overview.viewModel.completedText },
                ]
                delegate: Column {
                    id: cell
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 10
                    spacing: 2
                    Text {
                        text: cell.modelData.label
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        font.weight: Font.DemiBold
                        color: Theme.secondaryLabel
                    }
                    Text {
                        objectName: "scheduleValue"
                        text: cell.modelData.value
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        font.weight: Font.Medium
                        color: Theme.label
                    }
                }
            }
        }
    }

    ProjectCard {
        objectName: "teamCard"
        width: overview.width
        ProjectCardHeader {
            width: parent.width
            symbol: "person.2.fill"
            title: "Team"
            ProjectPill {
                objectName: "manageTeamButton"
                symbol: "person.badge.plus"
                title: "Manage"
                tint: overview.tint
                fillOpacity: 0.15
                onClicked: overview.viewModel.sheet = "team"
            }
        }
        Row {
            objectName: "leadRow"
            visible: overview.viewModel.hasLead
            spacing: 8
            InitialsAvatar {
                anchors.verticalCenter: parent.verticalCenter
                initials: overview.viewModel.leadInitials
                tint: overview.tint
                size: 30
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "leadName"
                    text: overview.viewModel.leadName
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline + 1
                    font.weight: Font.Medium
                    color: Theme.label
                }
                Text {
                    text: "Lead"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
            }
        }
        // The first members, and "+N more" for the next ones: a team may be thousands.
        Flow {
            objectName: "memberChips"
            width: parent.width
            visible: overview.viewModel.teamMemberNames.length > 0
            spacing: 6
            ChipsShown {
                id: membersShown
                texts: overview.viewModel.teamMemberNames
            }
            Repeater {
                model: membersShown.shown
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    objectName: "memberChip"
                    width: chipRow.implicitWidth + 6
                    height: 22
                    radius: 11
                    color: Theme.alpha(Theme.secondaryLabel, 0.08)
                    Row {
                        id: chipRow
                        spacing: 5
                        InitialsAvatar {
                            initials: overview.viewModel.initialsOf(chip.modelData)
                            tint: overview.tint
                            size: 22
                        }
                        Text {
                            objectName: "memberName"
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.label
                        }
                    }
                }
            }
            MoreChipsButton {
                chips: membersShown
                tint: overview.tint
            }
        }
        Row {
            objectName: "noTeamLine"
            visible: !overview.viewModel.hasLead && overview.viewModel.teamMemberNames.length === 0
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "person.crop.circle.badge.questionmark"
                color: Theme.tertiaryLabel
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                // A fixed text of this view with its one bold word.
                text: "No team members yet — tap <b>Manage</b> to add people."
                textFormat: Text.StyledText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
    }

    ProjectCard {
        objectName: "recentActivityCard"
        width: overview.width
        ProjectCardHeader {
            width: parent.width
            symbol: "clock.arrow.circlepath"
            title: "Recent Activity"
            AbstractButton {
                objectName: "seeAllButton"
                visible: overview.viewModel.meetingCount > 0
                onClicked: overview.viewModel.selectedTab = "meetings"
                contentItem: Text {
                    text: "See All"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.indigo
                }
            }
        }
        Text {
            objectName: "noRecentMeetings"
            width: parent.width
            visible: overview.viewModel.meetingCount === 0
            // A fixed text of this view with its one bold phrase.
            text: "No meetings linked yet. Use <b>Link Meetings</b> above to file existing recordings under this project."
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
        Column {
            width: parent.width
            spacing: 6
            Repeater {
                model: overview.viewModel.recentMeetings
                delegate: AbstractButton {
                    id: recentRow
                    required property var modelData
                    objectName: "recentMeetingRow"
                    width: parent.width
                    padding: 6
                    hoverEnabled: true
                    ToolTip.visible: recentRow.hovered && Window.window !== null
                    ToolTip.text: "Open meeting"
                    ToolTip.delay: 600
                    onClicked: overview.viewModel.openMeeting(recentRow.modelData.meetingID)
                    contentItem: RowLayout {
                        spacing: 10
                        Rectangle {
                            Layout.preferredWidth: 6
                            Layout.preferredHeight: 6
                            radius: 3
                            color: overview.tint
                        }
                        Column {
                            Layout.fillWidth: true
                            Text {
                                objectName: "recentTitle"
                                width: parent.width
                                text: recentRow.modelData.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSubheadline + 1
                                color: Theme.label
                            }
                            Text {
                                text: recentRow.modelData.dateText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                color: Theme.secondaryLabel
                            }
                        }
                        ProjectCountLabel {
                            visible: recentRow.modelData.openCount > 0
                            symbol: "checklist"
                            title: String(recentRow.modelData.openCount)
                            tint: Theme.indigo
                        }
                        Icon {
                            name: "chevron.right"
                            size: Theme.fontCaption2
                            color: Theme.tertiaryLabel
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: recentRow.hovered ? Theme.alpha(Theme.label, 0.04) : "transparent"
                    }
                }
            }
        }
    }
}
