import QtQuick
import Tanvo.Views

// The one-line placeholder of an empty section: a symbol and a sentence on a light card.
Rectangle {
    id: card
    property string icon
    property string text
    property bool subtle: true

    implicitWidth: 340
    implicitHeight: Math.max(symbol.implicitHeight, sentence.implicitHeight) + 20
    radius: 10
    color: Theme.alpha(Theme.cardBackground, card.subtle ? 0.4 : 0.7)
    Icon {
        id: symbol
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: card.icon
        size: Theme.fontSubheadline + 2
        color: Theme.secondaryLabel
    }
    Text {
        id: sentence
        objectName: "emptyStateText"
        anchors.left: symbol.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: card.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSubheadline
        color: Theme.secondaryLabel
    }
}
