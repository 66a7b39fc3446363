import QtQuick
import Tanvo.Views

// A card of the client page: padding 16 on a faint rounded card surface.
Rectangle {
    id: card
    default property alias content: body.data
    property alias spacing: body.spacing
    implicitHeight: body.implicitHeight + 32
    radius: 12
    color: Theme.alpha(Theme.cardBackground, 0.4)
    Column {
        id: body
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
    }
}
