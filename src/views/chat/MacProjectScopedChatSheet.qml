import QtQuick
import Tanvo.Views
import Tanvo.Views.Chat

// The chat sheet about one project: `MacProjectScopedChatSheet { projectId: <UUID text> }`, then
// `open()`. A fresh conversation with the default assistant each time it is made.
ScopedChatSheet {
    id: sheet
    objectName: "projectChatSheet"
    property alias projectId: model.projectId

    viewModel: MacProjectScopedChatSheetViewModel { id: model }
    minimumWidth: 580
    idealWidth: 760
    minimumHeight: 540
    idealHeight: 660
    chipWidth: 460
    chipHoverBorder: Theme.alpha(model.tint, 0.6)
    leading: Component {
        Rectangle {
            objectName: "projectBadge"
            width: 32
            height: 32
            radius: 8
            color: Theme.alpha(model.tint, 0.18)
            Icon {
                anchors.centerIn: parent
                name: model.projectIcon
                size: 16
                font.weight: Font.DemiBold
                color: model.tint
            }
        }
    }
}
