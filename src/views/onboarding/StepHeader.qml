import QtQuick
import Tanvo.Views

// The head of a step: a large light symbol (optionally glowing), the title and a line of
// explanation, centred, 8 points apart. Give it a width; its height follows the texts.
Column {
    id: header
    property string icon
    property int iconSize: 40
    property real iconOpacity: 0.8
    property color iconColor: Theme.alpha(Theme.white, iconOpacity)
    property color glowColor: "transparent"
    property int glowRadius: 16
    property string title
    property int titleSize: 30
    property string subtitle
    property real subtitleOpacity: 0.6
    property int subtitleSize: Theme.fontBody
    property int subtitleFormat: Text.PlainText
    property real subtitleExtraLineSpacing: 0
    property int subtitleMaximumWidth: 640
    spacing: 8

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: symbol.implicitWidth
        height: symbol.implicitHeight
        OnboardingGlow {
            anchors.centerIn: parent
            visible: header.glowColor.a > 0
            coreSize: header.iconSize * 0.8
            radius: header.glowRadius
            color: header.glowColor
        }
        Icon {
            id: symbol
            objectName: "stepIcon"
            anchors.centerIn: parent
            name: header.icon
            size: header.iconSize
            color: header.iconColor
        }
    }
    OnboardingLabel {
        objectName: "stepTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: header.title
        font.pixelSize: header.titleSize
        font.weight: Font.Bold
        wrapMode: Text.Wrap
    }
    OnboardingLabel {
        objectName: "stepSubtitle"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, header.subtitleMaximumWidth)
        horizontalAlignment: Text.AlignHCenter
        visible: header.subtitle.length > 0
        text: header.subtitle
        textFormat: header.subtitleFormat
        opacityLevel: header.subtitleOpacity
        font.pixelSize: header.subtitleSize
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: font.pixelSize * 1.3 + header.subtitleExtraLineSpacing
    }
}
