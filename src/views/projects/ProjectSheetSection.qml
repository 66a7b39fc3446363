import QtQuick
import Tanvo.Views

// A labelled control of the editing sheets: the label in capitals above, 4 points apart.
Column {
    id: section
    property string title
    default property alias control: holder.data
    spacing: 4
    Text {
        text: section.title.toUpperCase()
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        font.weight: Font.Bold
        color: Theme.secondaryLabel
    }
    Item {
        id: holder
        width: section.width
        implicitHeight: childrenRect.height
        height: implicitHeight
    }
}
