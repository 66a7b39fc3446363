import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// A captioned control of the project forms: the caption above, the control 4 below.
Column {
    id: field
    property string title
    property bool required: false
    default property alias control: holder.data
    spacing: 4
    ProjectFieldLabel {
        title: field.title
        required: field.required
    }
    Item {
        id: holder
        width: field.width
        implicitHeight: childrenRect.height
        height: implicitHeight
    }
}
