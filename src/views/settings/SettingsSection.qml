import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// A section of the AI Models and Analysis tabs: the title (subheadline, semibold) over an
// optional caption, then the content on a card (radius 10, the card colour at 40 %). Columns, not
// layouts nested in the tab's: the caption's height follows its wrapping at every width.
Column {
    id: section
    property string title
    property string caption
    property int cardPadding: 14
    property int cardSpacing: 12
    default property alias content: card.data

    Layout.fillWidth: true
    spacing: 10

    Column {
        width: section.width
        spacing: 2
        Text {
            objectName: "settingsSectionTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: section.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline + 2
            font.weight: Font.DemiBold
            color: Theme.label
        }
        Text {
            visible: section.caption.length > 0
            width: parent.width
            textFormat: Text.PlainText
            text: section.caption
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
    Control {
        width: section.width
        padding: section.cardPadding
        background: Rectangle {
            radius: 10
            color: Theme.alpha(Theme.cardBackground, 0.4)
            border.width: 0.5
            border.color: Theme.alpha(Theme.border, 0.6)
        }
        // The card's own layout, laid out by itself (its parent is no layout).
        contentItem: ColumnLayout {
            id: card
            spacing: section.cardSpacing
        }
    }
}
