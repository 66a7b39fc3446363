import QtQuick
import Tanvo.Views

// What a chart or list shows without data: the bar symbol over "No data for this period".
Item {
    objectName: "emptyChartPlaceholder"
    implicitHeight: 140
    Column {
        anchors.centerIn: parent
        spacing: 8
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "chart.bar"
            size: 22
            color: Theme.secondaryLabel
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("No data for this period")
            font.pixelSize: Theme.fontCaption
            font.family: Theme.fontFamily
            color: Theme.secondaryLabel
        }
    }
}
