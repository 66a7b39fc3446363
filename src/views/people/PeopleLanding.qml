import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The landing pane of a people page while nothing is selected: a hero symbol on a soft halo, a
// title and a sentence, two figures and an add button, all entering together with one spring.
// Each new pane plays the entrance again.
Item {
    id: landing
    property string heroSymbol
    property int heroSymbolSize: 56
    property color firstColor: Theme.emerald
    property color secondColor: Theme.systemBlue
    property string title
    property string subtitle
    property string firstSymbol
    property int firstFigure: 0
    property string firstLabel
    property string secondSymbol
    property int secondFigure: 0
    property string secondLabel
    property string buttonTitle
    signal addRequested()

    // Off until the entrance starts, shortly after the pane appears; never set off again.
    property bool appear: false
    Timer {
        interval: 50
        running: true
        onTriggered: landing.appear = true
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 520)
        spacing: 28

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            height: 220
            Rectangle {
                anchors.fill: parent
                radius: 110
                scale: landing.appear ? 1 : 0.6
                opacity: landing.appear ? 1 : 0
                Behavior on scale { SpringAnimation { spring: 3; damping: 0.3 } }
                Behavior on opacity { NumberAnimation { duration: 450 } }
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.alpha(landing.firstColor, 0.18) }
                    GradientStop { position: 1; color: Theme.alpha(landing.secondColor, 0.05) }
                }
            }
            Icon {
                anchors.centerIn: parent
                name: landing.heroSymbol
                size: landing.heroSymbolSize
                font.weight: Font.Light
                color: landing.firstColor
                scale: landing.appear ? 1 : 0.5
                opacity: landing.appear ? 1 : 0
                Behavior on scale { SpringAnimation { spring: 3; damping: 0.3 } }
                Behavior on opacity { NumberAnimation { duration: 450 } }
            }
        }
        Column {
            width: parent.width
            spacing: 8
            opacity: landing.appear ? 1 : 0
            transform: Translate { y: landing.appear ? 0 : 12; Behavior on y { NumberAnimation { duration: 450; easing.type: Easing.OutBack } } }
            Behavior on opacity { NumberAnimation { duration: 450 } }
            Text {
                objectName: "landingTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: landing.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle2
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "landingSubtitle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 420)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: landing.subtitle
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: Theme.secondaryLabel
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            opacity: landing.appear ? 1 : 0
            transform: Translate { y: landing.appear ? 0 : 16; Behavior on y { NumberAnimation { duration: 450; easing.type: Easing.OutBack } } }
            Behavior on opacity { NumberAnimation { duration: 450 } }
            LandingStatTile {
                objectName: "landingFirstTile"
                symbol: landing.firstSymbol
                tint: landing.firstColor
                figure: landing.firstFigure
                label: landing.firstLabel
            }
            LandingStatTile {
                objectName: "landingSecondTile"
                symbol: landing.secondSymbol
                tint: landing.secondColor
                figure: landing.secondFigure
                label: landing.secondLabel
            }
        }
        AbstractButton {
            id: addButton
            objectName: "landingAddButton"
            anchors.horizontalCenter: parent.horizontalCenter
            opacity: landing.appear ? 1 : 0
            scale: landing.appear ? 1 : 0.9
            Behavior on scale { SpringAnimation { spring: 3; damping: 0.3 } }
            Behavior on opacity { NumberAnimation { duration: 450 } }
            leftPadding: 18
            rightPadding: 18
            topPadding: 10
            bottomPadding: 10
            onClicked: landing.addRequested()
            background: Item {
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 6
                    anchors.bottomMargin: -6
                    radius: height / 2
                    color: Theme.alpha(landing.firstColor, 0.2)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: landing.firstColor }
                        GradientStop { position: 1; color: landing.secondColor }
                    }
                }
            }
            contentItem: Row {
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "plus"
                    size: Theme.fontSubheadline
                    color: Theme.white
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: landing.buttonTitle
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.Medium
                    color: Theme.white
                }
            }
        }
    }
}
