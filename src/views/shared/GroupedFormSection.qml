import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// One section of a grouped form: an optional header, a rounded card holding the section's rows
// one under the other, and an optional footer in caption size. A column, not a layout nested in
// the page's: the wrapped footer's height follows the width at once, and nothing below it is
// left where it stood at another width.
Column {
    id: section
    property string header
    property string footer
    property int rowSpacing: Theme.spacingRegular
    default property alias rows: body.data

    spacing: Theme.spacingSmall
    Layout.fillWidth: true

    Text {
        objectName: "formSectionHeader"
        visible: section.header.length > 0
        x: Theme.spacingMedium
        width: section.width - 2 * Theme.spacingMedium
        textFormat: Text.PlainText
        text: section.header
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCallout
        font.weight: Font.DemiBold
        color: Theme.label
    }
    Control {
        width: section.width
        padding: Theme.spacingLarge
        background: Rectangle {
            radius: 8
            color: Theme.cardBackground
            border.width: 0.5
            border.color: Theme.border
        }
        // The card's own layout, laid out by itself (its parent is no layout).
        contentItem: ColumnLayout {
            id: body
            spacing: section.rowSpacing
        }
    }
    Text {
        objectName: "formSectionFooter"
        visible: section.footer.length > 0
        x: Theme.spacingMedium
        width: section.width - 2 * Theme.spacingMedium
        text: section.footer
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.secondaryLabel
    }
}
