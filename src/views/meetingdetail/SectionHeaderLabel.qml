import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// The label an analysis section puts above its content: its title, and below it the run's
// status while the section is regenerated ("Working…" without one), else what a run does.
ColumnLayout {
    id: label
    property string title
    property bool running: false
    property string status
    property string subtitle
    spacing: 2

    Text {
        text: label.title
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.weight: Font.DemiBold
        color: Theme.label
    }
    Text {
        objectName: "sectionHeaderLine"
        Layout.fillWidth: true
        text: label.running ? (label.status.length > 0 ? label.status : "Working…") : label.subtitle
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        color: Theme.secondaryLabel
    }
}
