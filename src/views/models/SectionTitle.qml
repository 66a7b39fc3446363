import QtQuick
import Tanvo.Views

// A list section's title: caption, semibold, secondary, upper case.
Text {
    property string title
    objectName: "sectionHeader"
    textFormat: Text.PlainText
    text: title.toUpperCase()
    leftPadding: 4
    rightPadding: 4
    topPadding: 4
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontCaption
    font.weight: Font.DemiBold
    color: Theme.secondaryLabel
}
