import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The first-run screen of the gate until the onboarding flow is part of the application.
Item {
    id: page
    objectName: "onboardingScreen"
    signal completed()

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }
    MeshGradientBackground {
        anchors.fill: parent
    }
    Column {
        anchors.centerIn: parent
        spacing: Theme.spacingXLarge
        Text {
            objectName: "onboardingTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Welcome to Tanvo"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontLargeTitle
            font.weight: Font.Bold
            color: Theme.white
        }
        Button {
            objectName: "getStartedButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Get Started"
            onClicked: page.completed()
        }
    }
}
