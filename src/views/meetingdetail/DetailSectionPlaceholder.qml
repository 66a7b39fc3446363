import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// A tab whose view is not part of the application yet: its title on a card.
Rectangle {
    id: placeholder
    property string title
    property string subtitle: "This section is not available yet."

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 48
    radius: 14
    color: Theme.cardBackground
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.3)

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: Theme.spacingSmall
        Text {
            objectName: "placeholderTitle"
            text: placeholder.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle3
            font.weight: Font.DemiBold
            color: Theme.label
        }
        Text {
            text: placeholder.subtitle
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            color: Theme.secondaryLabel
        }
    }
}
