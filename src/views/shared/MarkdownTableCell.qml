pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views

// One cell of a Markdown table (`MarkdownView`): its rich-text fragment wrapped in the column's
// width, with the line at its right and the one under it; a header cell in semibold. Under a
// cell too long to show whole, the line that names the rest and "Show more".
Item {
    id: cell
    objectName: isHeader ? "markdownTableHeaderCell" : "markdownTableCell"

    required property string html
    required property int alignment
    // What is not shown of a long cell ("" when all is), and whether "Show more" shows more.
    required property string moreText
    required property bool canShowMore
    property bool isHeader: false
    property int padding: 5
    property int fontSize: Theme.fontBody
    property color textColor: Theme.label
    property color lineColor: Theme.divider
    property bool selectable: true
    property color accentColor: Theme.indigo

    signal showMoreClicked()

    // The table gives each column its width (`MarkdownTableModel::columnWidth`); asking the text
    // for its natural width would lay it out a second time.
    implicitHeight: cellText.implicitHeight + (more.visible ? more.implicitHeight : 0) + 1

    TextEdit {
        id: cellText
        objectName: "markdownTableCellText"
        readonly property bool settlesByWidth: true
        width: cell.width - 1
        padding: cell.padding
        readOnly: true
        selectByMouse: cell.selectable
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.RichText
        horizontalAlignment: cell.alignment
        text: cell.html
        font.family: Theme.fontFamily
        font.pixelSize: cell.fontSize
        font.weight: cell.isHeader ? Font.DemiBold : Font.Normal
        color: cell.textColor
        selectionColor: Theme.alpha(Theme.indigo, 0.3)
        selectedTextColor: cell.textColor
        onLinkActivated: function(link) { MarkdownRenderer.openLink(link) }
    }
    Column {
        id: more
        objectName: "markdownTableCellMore"
        visible: cell.moreText !== ""
        x: cell.padding
        y: cellText.height
        width: Math.max(0, cell.width - 1 - 2 * cell.padding)
        bottomPadding: cell.padding
        spacing: 2
        Text {
            objectName: "markdownTableCellMoreText"
            width: more.width
            text: cell.moreText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
        ThemedButton {
            objectName: "markdownTableCellShowMore"
            visible: cell.canShowMore
            label: "Show more"
            style: "borderless"
            small: true
            tint: cell.accentColor
            onClicked: cell.showMoreClicked()
        }
    }
    Rectangle { x: cell.width - 1; width: 1; height: cell.height; color: cell.lineColor }
    Rectangle { y: cell.height - 1; width: cell.width; height: 1; color: cell.lineColor }
}
