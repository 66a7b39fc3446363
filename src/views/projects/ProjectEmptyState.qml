import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// The empty state of a workspace tab: a light symbol, the title and a centred message at most
// 320 wide, with 40 above and below.
Item {
    id: state
    property string symbol
    property string title
    property string message

    implicitHeight: column.implicitHeight + 80
    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        spacing: 10
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: state.symbol
            size: 40
            color: Theme.tertiaryLabel
        }
        Text {
            objectName: "emptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: state.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            color: Theme.secondaryLabel
        }
        Text {
            objectName: "emptyMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(320, implicitWidth)
            text: state.message
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.tertiaryLabel
        }
    }
}
