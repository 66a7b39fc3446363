pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The pre-meeting brief: what the previous instance left open, decided, discussed, and who came.
Column {
    id: brief
    required property MacMeetingContinuityTabViewModel continuity
    // The page's scrolling area, which the lists of items and decisions follow: only their rows in
    // view are made (an analysis may hold thousands).
    property Flickable flickable
    objectName: "preMeetingBrief"
    spacing: 16

    ContinuityCard {
        objectName: "briefIntroCard"
        width: brief.width
        symbol: "clock.arrow.circlepath"
        tint: Theme.violet
        title: "From last time"
        Text {
            objectName: "briefIntroText"
            width: parent.width
            wrapMode: Text.Wrap
            text: brief.continuity.briefIntroText
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
    ContinuityCard {
        objectName: "openItemsCard"
        width: brief.width
        symbol: "checklist"
        tint: Theme.amber
        title: "Open from last time"
        CaptionText {
            visible: brief.continuity.openItems.count === 0
            width: parent.width
            text: "Nothing was left open last time."
        }
        Column {
            visible: brief.continuity.openItems.count > 0
            width: parent.width
            spacing: 6
            Text {
                objectName: "likelyFollowUps"
                text: "Likely follow-ups"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                font.weight: Font.DemiBold
                color: Theme.secondaryLabel
            }
            NestedListView {
                spacing: 6
                width: parent.width
                flickable: brief.flickable
                model: brief.continuity.openItems
                delegate: ContinuityItemRow {
                    objectName: "openItemRow"
                    width: brief.width - 28
                    tint: Theme.rose
                }
            }
        }
    }
    ContinuityCard {
        objectName: "priorDecisionsCard"
        width: brief.width
        symbol: "scale.3d"
        tint: Theme.sky
        title: "Decisions on the books"
        CaptionText {
            visible: brief.continuity.priorDecisions.count === 0
            width: parent.width
            text: "No decisions recorded last time."
        }
        NestedListView {
            spacing: 10
            width: parent.width
            flickable: brief.flickable
            model: brief.continuity.priorDecisions
            delegate: ContinuityDecisionRow {
                objectName: "priorDecisionRow"
                width: brief.width - 28
            }
        }
    }
    ContinuityCard {
        objectName: "priorTopicsCard"
        width: brief.width
        symbol: "text.bubble.fill"
        tint: Theme.pink
        title: "Topics last time"
        ContinuityChipSection {
            width: parent.width
            texts: brief.continuity.priorTopics
            tint: Theme.pink
            chipSpacing: 6
            emptyColor: Theme.secondaryLabel
            emptyText: "No topics tagged for the previous meeting."
        }
    }
    ContinuityCard {
        objectName: "priorAttendeesCard"
        width: brief.width
        symbol: "person.2.fill"
        tint: Theme.cyan
        title: "Who showed up last time"
        ContinuityChipSection {
            width: parent.width
            texts: brief.continuity.priorAttendees
            tint: Theme.cyan
            chipSpacing: 6
            emptyColor: Theme.secondaryLabel
            emptyText: "No attendees recorded for the previous meeting."
        }
    }
}
