import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    objectName: "main"
    title: "Tanvo"
    width: 1320
    height: 900
    visible: true

    Label {
        objectName: "placeholder"
        anchors.centerIn: parent
        text: "Tanvo"
        font.pixelSize: 28
    }
}
