import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// The card frame of the project workspace: the content in a column, padded 16, on the card
// surface with a hairline border at 30%.
Rectangle {
    id: card
    property int padding: 16
    property int spacing: 10
    default property alias content: body.data

    implicitHeight: body.implicitHeight + 2 * card.padding
    radius: 12
    color: Theme.cardBackground
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.3)
    Column {
        id: body
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: card.spacing
    }
}
