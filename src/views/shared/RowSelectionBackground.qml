import QtQuick
import Tanvo.Views

// The background of a list row (clients, contacts, notes): an accent gradient with a thin
// outline when selected, a faint wash under the pointer otherwise. Selection wins over hover.
Rectangle {
    id: background
    property bool isSelected: false
    property bool isHovering: false
    property color accent: Theme.indigo

    radius: 9
    color: !background.isSelected && background.isHovering ? Theme.alpha(Theme.label, 0.06) : "transparent"
    Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.OutQuad } }
    gradient: background.isSelected ? selectedGradient : null
    border.width: 1
    border.color: background.isSelected ? Theme.alpha(background.accent, 0.4) : "transparent"

    Gradient {
        id: selectedGradient
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.alpha(background.accent, 0.18) }
        GradientStop { position: 1; color: Theme.alpha(background.accent, 0.08) }
    }
}
