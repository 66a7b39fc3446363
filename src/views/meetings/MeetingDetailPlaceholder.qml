import QtQuick
import Tanvo.Views

// The detail column for the selected meeting while the meeting detail view is not part of the
// application: the meeting's title.
Rectangle {
    id: placeholder
    objectName: "meetingDetailPlaceholder"
    // The meeting's UUID in canonical upper-case text.
    required property string meetingID
    property string title

    color: Theme.windowBackground

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.spacingHuge
        spacing: Theme.spacingSmall
        Text {
            objectName: "detailTitle"
            width: parent.width
            text: placeholder.title.length > 0 ? placeholder.title : "Untitled Meeting"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontLargeTitle
            font.weight: Font.Bold
            color: Theme.primaryText
        }
    }
}
