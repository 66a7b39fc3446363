import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// "Tanvo <version> is ready to install" with the restart and close buttons.
Rectangle {
    id: banner
    property string text
    signal restartClicked()
    signal closeClicked()

    implicitHeight: row.implicitHeight + 2 * Theme.spacingRegular
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.alpha(Theme.cyan, 0.95) }
        GradientStop { position: 1; color: Theme.alpha(Theme.sky, 0.95) }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingXLarge
        anchors.rightMargin: Theme.spacingXLarge
        spacing: Theme.spacingRegular
        Icon {
            name: "arrow.down.circle.fill"
            color: Theme.white
            size: Theme.fontTitle3
        }
        Text {
            objectName: "updateBannerText"
            textFormat: Text.PlainText
            text: banner.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.Medium
            color: Theme.white
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            objectName: "restartToUpdateButton"
            leftPadding: Theme.spacingLarge
            rightPadding: Theme.spacingLarge
            topPadding: 5
            bottomPadding: 5
            onClicked: banner.restartClicked()
            background: Rectangle {
                radius: height / 2
                color: Theme.alpha(Theme.white, 0.2)
            }
            contentItem: Text {
                text: "Restart to Update"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCallout
                font.weight: Font.DemiBold
                color: Theme.white
            }
        }
        AbstractButton {
            objectName: "closeBannerButton"
            onClicked: banner.closeClicked()
            contentItem: Icon {
                name: "xmark"
                size: Theme.fontCaption
                font.weight: Font.Bold
                color: Theme.alpha(Theme.white, 0.7)
            }
        }
    }
}
