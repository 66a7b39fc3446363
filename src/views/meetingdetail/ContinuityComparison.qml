pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The comparison of a recorded meeting with the previous one: cadence, who's here, action items,
// decisions and topics.
Column {
    id: comparison
    required property MacMeetingContinuityTabViewModel continuity
    // The page's scrolling area, which the lists of items and decisions follow: only their rows in
    // view are made (an analysis may hold thousands).
    property Flickable flickable
    objectName: "continuityComparison"
    spacing: 16

    component StatCell: Rectangle {
        id: cell
        property string value
        property string label
        implicitHeight: cellColumn.implicitHeight + 24
        radius: 10
        color: Theme.alpha(Theme.windowBackground, 0.5)
        Column {
            id: cellColumn
            x: 12
            y: 12
            spacing: 4
            Text {
                objectName: "statValue"
                text: cell.value
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                text: cell.label
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
    }

    ContinuityCard {
        objectName: "cadenceCard"
        width: comparison.width
        symbol: "metronome"
        tint: Theme.cyan
        title: "Cadence"
        Row {
            id: cells
            width: parent.width
            spacing: 12
            readonly property int count: comparison.continuity.durationDeltaText.length > 0 ? 3 : 2
            readonly property real cellWidth: (cells.width - (cells.count - 1) * 12) / cells.count
            StatCell { width: cells.cellWidth; value: comparison.continuity.sinceLastText; label: "Since last" }
            StatCell { width: cells.cellWidth; value: comparison.continuity.seriesCount; label: "Total instances" }
            StatCell {
                objectName: "durationDeltaCell"
                visible: comparison.continuity.durationDeltaText.length > 0
                width: cells.cellWidth
                value: comparison.continuity.durationDeltaText
                label: "vs. previous"
            }
        }
    }

    ContinuityCard {
        objectName: "attendanceCard"
        width: comparison.width
        symbol: "person.2.fill"
        tint: Theme.pink
        title: "Who's here"
        ContinuityChipSection {
            objectName: "joinedSection"
            width: parent.width
            title: "Joined this time"
            texts: comparison.continuity.joinedNames
            symbol: "person.fill.badge.plus"
            tint: Theme.emerald
            emptyText: "Same crew as last time"
        }
        ContinuityChipSection {
            objectName: "missingSection"
            visible: comparison.continuity.missingNames.length > 0
            width: parent.width
            title: "Missing this time"
            texts: comparison.continuity.missingNames
            symbol: "person.fill.badge.minus"
            tint: Theme.rose
        }
        Text {
            objectName: "continuingLine"
            visible: comparison.continuity.continuingText.length > 0
            text: comparison.continuity.continuingText
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            color: Theme.tertiaryLabel
        }
    }

    ContinuityCard {
        objectName: "actionItemsCard"
        width: comparison.width
        symbol: "checklist"
        tint: Theme.amber
        title: "Action items"
        ContinuityItemSection {
            objectName: "resolvedSection"
            width: parent.width
            title: "Resolved since last time"
            items: comparison.continuity.resolvedItems
            flickable: comparison.flickable
            isDone: true
            tint: Theme.emerald
            emptyText: "Nothing got closed."
        }
        ContinuityItemSection {
            objectName: "stillOpenSection"
            width: parent.width
            title: "Still hanging"
            items: comparison.continuity.stillOpenItems
            flickable: comparison.flickable
            tint: Theme.rose
            emptyText: "Clean slate — every prior item is closed."
        }
        ContinuityItemSection {
            objectName: "newItemsSection"
            width: parent.width
            title: "New"
            items: comparison.continuity.newItems
            flickable: comparison.flickable
            tint: Theme.violet
            emptyText: "No new items today."
        }
    }

    ContinuityCard {
        objectName: "decisionsCard"
        width: comparison.width
        symbol: "scale.3d"
        tint: Theme.sky
        title: "Decisions"
        CaptionText {
            visible: comparison.continuity.newDecisions.count === 0
            width: parent.width
            text: "No new decisions this time."
        }
        NestedListView {
            spacing: 10
            width: parent.width
            flickable: comparison.flickable
            model: comparison.continuity.newDecisions
            delegate: ContinuityDecisionRow {
                objectName: "newDecisionRow"
                width: comparison.width - 28
            }
        }
    }

    ContinuityCard {
        objectName: "topicsCard"
        visible: comparison.continuity.showsTopicsCard
        width: comparison.width
        symbol: "number"
        tint: Theme.emerald
        title: "Topics"
        ContinuityChipSection {
            objectName: "newTopicsSection"
            visible: comparison.continuity.newTopics.length > 0
            width: parent.width
            title: "New on the agenda"
            texts: comparison.continuity.newTopics
            tint: Theme.emerald
        }
        ContinuityChipSection {
            objectName: "droppedTopicsSection"
            visible: comparison.continuity.droppedTopics.length > 0
            width: parent.width
            title: "Didn't come up this time"
            texts: comparison.continuity.droppedTopics
            tint: Theme.secondaryLabel
        }
    }
}
