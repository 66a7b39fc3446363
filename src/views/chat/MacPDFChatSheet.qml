import QtQuick
import Tanvo.Views
import Tanvo.Views.Chat

// The chat sheet about one indexed document, drawn in `tint` (teal from a search hit, the
// project's colour from a project): `MacPDFChatSheet { documentId: <id>; tint: <colour> }`, then
// `open()`.
ScopedChatSheet {
    id: sheet
    objectName: "documentChatSheet"
    property alias documentId: model.documentId
    property alias tint: model.documentTint

    viewModel: MacPDFChatSheetViewModel {
        id: model
        documentTint: Theme.teal
    }
    minimumWidth: 580
    idealWidth: 760
    minimumHeight: 540
    idealHeight: 660
    chipWidth: 460
    chipHoverBorder: Theme.alpha(model.tint, 0.6)
    leading: Component {
        Rectangle {
            objectName: "documentTile"
            width: 32
            height: 32
            radius: 8
            color: Theme.alpha(model.tint, 0.18)
            Icon {
                anchors.centerIn: parent
                name: "doc.text.magnifyingglass"
                size: 16
                font.weight: Font.DemiBold
                color: model.tint
            }
        }
    }
}
