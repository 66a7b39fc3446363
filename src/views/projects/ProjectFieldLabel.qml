import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// The caption of a form control, with a red "*" when the field is required.
Row {
    id: label
    property string title
    property bool required: false
    spacing: 4
    Text {
        objectName: "fieldLabel"
        text: label.title
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.weight: Font.DemiBold
        color: Theme.secondaryLabel
    }
    Text {
        objectName: "requiredMark"
        visible: label.required
        text: "*"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.weight: Font.Bold
        color: Theme.systemRed
    }
}
