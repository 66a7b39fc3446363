import QtQuick
import Tanvo.Views

// A symbol of the design drawn from the Material Icons font.
Text {
    id: icon
    property string name
    property int size: Theme.fontBody

    textFormat: Text.PlainText
    text: SymbolGlyphs.glyph(icon.name)
    font.family: Theme.iconFontFamily
    font.pixelSize: icon.size
    color: Theme.label
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
}
