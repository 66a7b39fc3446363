import QtQuick
import Tanvo.Views

// A section's page while its view is not part of the application yet: the section's title.
Rectangle {
    id: page
    objectName: "sectionPage"
    property string title
    property string subtitle

    color: Theme.windowBackground

    Column {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: Theme.spacingHuge
        spacing: Theme.spacingSmall
        Text {
            objectName: "sectionTitle"
            textFormat: Text.PlainText
            text: page.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontLargeTitle
            font.weight: Font.Bold
            color: Theme.primaryText
        }
        Text {
            objectName: "sectionSubtitle"
            visible: page.subtitle.length > 0
            textFormat: Text.PlainText
            text: page.subtitle
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.secondaryText
        }
    }
}
