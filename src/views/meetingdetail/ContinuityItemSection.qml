pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// One section of the action items card: its title, then its items (all done or all open, in the
// section's tint) or its empty text. Only the items in the page's view are made.
Column {
    id: section
    property string title
    property DetailRowsModel items
    property bool isDone: false
    property color tint: Theme.indigo
    property string emptyText
    // The page's scrolling area, which the items follow.
    property Flickable flickable
    spacing: 6

    Text {
        text: section.title
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        font.weight: Font.DemiBold
        color: Theme.secondaryLabel
    }
    Text {
        objectName: "itemSectionEmptyText"
        visible: !section.items || section.items.count === 0
        width: section.width
        wrapMode: Text.Wrap
        text: section.emptyText
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.tertiaryLabel
    }
    NestedListView {
        spacing: 6
        width: section.width
        flickable: section.flickable
        model: section.items
        delegate: ContinuityItemRow {
            width: section.width
            isDone: section.isDone
            tint: section.tint
        }
    }
}
