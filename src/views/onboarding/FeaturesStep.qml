pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// Step 1: what the application does, four cards in two rows of two: at the step's width a row
// of four leaves each card too narrow for its description.
Column {
    id: step
    property var cards: []
    width: parent ? parent.width : 640
    spacing: 28

    OnboardingLabel {
        objectName: "featuresTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "What you can do"
        font.pixelSize: 30
        font.weight: Font.Bold
    }
    GridLayout {
        width: parent.width
        columns: 2
        rowSpacing: 16
        columnSpacing: 16
        Repeater {
            model: step.cards
            FeatureCard {
                required property var modelData
                objectName: "featureCard"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                icon: modelData.icon
                title: modelData.title
                subtitle: modelData.subtitle
                color: modelData.color
            }
        }
    }
}
