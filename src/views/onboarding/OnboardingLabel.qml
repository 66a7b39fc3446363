import QtQuick
import Tanvo.Views

// Text on the dark first-run backdrop: white at the given opacity, the interface font, shown as
// plain text whatever it holds.
Text {
    property real opacityLevel: 1.0
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    color: Theme.alpha(Theme.white, opacityLevel)
    textFormat: Text.PlainText
}
