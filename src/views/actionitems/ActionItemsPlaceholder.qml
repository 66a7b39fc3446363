import QtQuick
import Tanvo.Views

// A centred "nothing here" text block of these sections: a symbol, a title and a message in the
// sizes and colours the caller gives, and below them whatever the caller adds (a button).
Column {
    id: placeholder
    property string icon
    property int iconSize: 44
    property color iconColor: Theme.secondaryLabel
    property string title
    property int titleSize: Theme.fontTitle3
    property color titleColor: Theme.label
    property string message
    property int messageSize: Theme.fontSubheadline
    property color messageColor: Theme.secondaryLabel
    property int messageWidth: 380

    spacing: 14

    Icon {
        objectName: "placeholderIcon"
        anchors.horizontalCenter: parent.horizontalCenter
        name: placeholder.icon
        size: placeholder.iconSize
        font.weight: Font.Light
        color: placeholder.iconColor
    }
    Text {
        objectName: "placeholderTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, placeholder.messageWidth)
        horizontalAlignment: Text.AlignHCenter
        text: placeholder.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: placeholder.titleSize
        font.weight: Font.DemiBold
        color: placeholder.titleColor
    }
    Text {
        objectName: "placeholderMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, placeholder.messageWidth)
        horizontalAlignment: Text.AlignHCenter
        text: placeholder.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: placeholder.messageSize
        color: placeholder.messageColor
    }
}
