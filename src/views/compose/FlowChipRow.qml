import QtQuick
import Tanvo.Views.Compose

// One chip per item, left to right, wrapping onto further lines 8 points apart. The chips (made
// by `chip` for each item) carry their own selected look and action.
WrapHStack {
    id: row
    property var items: []
    property Component chip

    spacing: 8
    lineSpacing: 8

    Repeater {
        model: row.items
        delegate: row.chip
    }
}
