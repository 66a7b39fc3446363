import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Projects

// A multi-line plain-text editor of the project forms: at least `minimumHeight` tall, padded
// 8, on a faint rounded box.
ScrollView {
    id: area
    property alias text: editor.text
    property alias placeholder: editor.placeholderText
    property int minimumHeight: 80
    implicitHeight: Math.max(area.minimumHeight + 16, editor.implicitHeight)
    background: Rectangle {
        radius: 8
        color: Theme.alpha(Theme.secondaryLabel, 0.06)
        border.width: 0.5
        border.color: Theme.alpha(Theme.secondaryLabel, 0.15)
    }
    TextArea {
        id: editor
        objectName: "textAreaEditor"
        padding: 8
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        color: Theme.label
        placeholderTextColor: Theme.tertiaryLabel
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        background: null
    }
}
