import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The terms screen of the gate until the terms acceptance view is part of the application.
Item {
    id: page
    objectName: "termsScreen"
    signal accepted()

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
            objectName: "termsTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Terms of Use"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontLargeTitle
            font.weight: Font.Bold
            color: Theme.white
        }
        Button {
            objectName: "acceptTermsButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Accept"
            onClicked: page.accepted()
        }
    }
}
