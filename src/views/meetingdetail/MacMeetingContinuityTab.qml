pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Continuity tab: the meeting within its series. The header sums up the situation; below it
// the duplicate-copies banner and then the pre-meeting brief, the comparison with the previous
// meeting, or what the tab will show once there is one.
Column {
    id: tab
    required property MacMeetingDetailViewModel detail
    // The page's scrolling area, which the tab's lists follow.
    property Flickable flickable
    readonly property MacMeetingContinuityTabViewModel continuity: continuityModel
    spacing: 16
    topPadding: 12
    bottomPadding: 24

    MacMeetingContinuityTabViewModel {
        id: continuityModel
        detail: tab.detail
    }

    // Header.
    Item {
        objectName: "continuityHeader"
        width: tab.width
        implicitHeight: Math.max(36, headerTexts.implicitHeight)
        Rectangle {
            id: badge
            width: 36
            height: 36
            radius: 10
            color: Theme.alpha(Theme.violet, 0.15)
            Icon {
                anchors.centerIn: parent
                name: "arrow.triangle.2.circlepath"
                size: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.violet
            }
        }
        Column {
            id: headerTexts
            anchors.left: badge.right
            anchors.leftMargin: 12
            anchors.right: openPrevious.visible ? openPrevious.left : parent.right
            anchors.rightMargin: 12
            spacing: 2
            Text {
                text: "Continuity"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle3
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "continuitySubtitle"
                width: parent.width
                wrapMode: Text.Wrap
                text: continuityModel.headerSubtitle
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
        FilledLabelButton {
            id: openPrevious
            objectName: "openPreviousButton"
            anchors.right: parent.right
            visible: continuityModel.hasPrevious
            symbol: "arrow.up.right.square"
            label: "Open previous"
            sidePadding: 10
            fill: Theme.alpha(Theme.violet, 0.12)
            foreground: Theme.violet
            onClicked: continuityModel.openPrevious()
        }
    }

    // The story of a series of two or more meetings. The card gets the meeting only while it is
    // shown, so a meeting outside a series reads no series facts.
    MacSeriesStoryCard {
        visible: continuityModel.showsSeriesStory
        width: tab.width
        detail: continuityModel.showsSeriesStory ? tab.detail : null
    }

    // Duplicate copies.
    Rectangle {
        objectName: "duplicatesBanner"
        visible: continuityModel.hasDuplicates
        width: tab.width
        implicitHeight: duplicatesColumn.implicitHeight + 28
        radius: 12
        color: Theme.alpha(Theme.amber, 0.08)
        border.width: 0.5
        border.color: Theme.alpha(Theme.amber, 0.4)
        Column {
            id: duplicatesColumn
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10
            Row {
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "exclamationmark.triangle.fill"
                    size: Theme.fontTitle3
                    color: Theme.amber
                }
                Column {
                    spacing: 2
                    Text {
                        text: "Duplicate detected"
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline
                        font.weight: Font.DemiBold
                        color: Theme.label
                    }
                    Text {
                        objectName: "duplicatesLine"
                        text: continuityModel.duplicatesLine
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Calendar sync sometimes imports the same event under multiple identifiers — for example when the same Google event is in two synced accounts. Merging keeps the copy that already has the most data attached (recording, transcript, action items) and deletes the rest."
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
            Row {
                spacing: 8
                FilledLabelButton {
                    objectName: "mergeButton"
                    symbol: "arrow.triangle.merge"
                    label: "Merge into one"
                    sidePadding: 12
                    fill: Theme.amber
                    foreground: Theme.white
                    onClicked: continuityModel.showingMergeConfirm = true
                }
                FilledLabelButton {
                    objectName: "openOtherCopyButton"
                    symbol: "arrow.up.right.square"
                    label: "Open the other copy"
                    sidePadding: 10
                    fill: Theme.alpha(Theme.amber, 0.12)
                    foreground: Theme.amber
                    onClicked: continuityModel.openOtherCopy()
                }
            }
        }
    }
    Rectangle {
        objectName: "mergeOutcome"
        visible: continuityModel.mergeBanner.length > 0
        width: tab.width
        implicitHeight: outcomeText.implicitHeight + 16
        radius: 10
        color: Theme.alpha(Theme.emerald, 0.1)
        Text {
            id: outcomeText
            x: 14
            y: 8
            width: parent.width - 28
            wrapMode: Text.Wrap
            text: continuityModel.mergeBanner
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.emerald
        }
    }

    // Pre-meeting brief.
    ContinuityBrief {
        visible: continuityModel.body === "brief"
        width: tab.width
        continuity: continuityModel
        flickable: tab.flickable
    }

    // The comparison with the previous meeting.
    ContinuityComparison {
        visible: continuityModel.body === "comparison"
        width: tab.width
        continuity: continuityModel
        flickable: tab.flickable
    }

    ContinuityCard {
        objectName: "firstInstanceState"
        visible: continuityModel.body === "firstInstance"
        width: tab.width
        showsHeader: false
        Column {
            width: parent.width
            spacing: 8
            Row {
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "calendar.badge.plus"
                    size: Theme.fontTitle3
                    color: Theme.violet
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "First time we've seen this meeting"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Once you record another meeting with the same title and most of the same attendees, this tab will show you exactly what's changed — what got resolved, what's still hanging, who's new."
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
    }

    DetailAlert {
        objectName: "mergeConfirmation"
        presented: continuityModel.showingMergeConfirm
        title: continuityModel.mergeConfirmTitle
        message: "Tanvo will keep the copy with the most data attached (recording, transcript, action items, etc.) and delete the rest. This can't be undone."
        buttons: ["Cancel", "Merge into one"]
        destructiveIndex: 1
        onButtonClicked: function(index) {
            if (index === 1)
                continuityModel.mergeDuplicates()
            else
                continuityModel.showingMergeConfirm = false
        }
        onDismissed: continuityModel.showingMergeConfirm = false
    }
}
