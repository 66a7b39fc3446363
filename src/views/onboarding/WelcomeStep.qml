import QtQuick
import Tanvo.Views

// Step 0: the product's mark with a white glow, the welcome title and the two-line promise.
Column {
    id: step
    width: parent ? parent.width : 640
    spacing: 28

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 260
        height: 260
        OnboardingGlow {
            anchors.centerIn: parent
            coreSize: 260
            radius: 36
            color: Theme.alpha(Theme.white, 0.35)
        }
        TanvoBrandMark {
            objectName: "brandImage"
            anchors.fill: parent
        }
    }
    Column {
        width: parent.width
        spacing: 12
        OnboardingLabel {
            objectName: "welcomeTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Welcome to Tanvo"
            font.pixelSize: 34
            font.weight: Font.Bold
        }
        OnboardingLabel {
            objectName: "welcomeSubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "AI-powered meeting intelligence that runs entirely on your computer.\nPrivate. Fast. Intelligent."
            opacityLevel: 0.6
            font.pixelSize: Theme.fontTitle3
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize * 1.25 + 4
            wrapMode: Text.Wrap
        }
    }
}
