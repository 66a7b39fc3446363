import QtQuick
import Tanvo.Views

// The detail column with no section selected and no search.
Rectangle {
    objectName: "selectSectionPlaceholder"
    color: Theme.windowBackground

    Column {
        anchors.centerIn: parent
        spacing: Theme.spacingMedium
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "sidebar.left"
            size: 40
            color: Theme.secondaryText
        }
        Text {
            objectName: "placeholderTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Select a Section"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle2
            font.weight: Font.Bold
            color: Theme.primaryText
        }
        Text {
            objectName: "placeholderDescription"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Choose an item from the sidebar to get started"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.secondaryText
        }
    }
}
