pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A Markdown text (GitHub-flavoured: headings, lists and task lists, quotes, code blocks,
// tables, rules, emphasis, inline code and links) laid out as themed blocks one under the
// other, each block selectable on its own. The blocks come from `MarkdownBlockModel` (cmark-gfm,
// every source character escaped, no image ever loaded); a growing text rebuilds only the blocks
// that changed. Links open in the desktop's handler, and only http, https and mailto ones.
//
// The text goes straight to the model (an alias, and typed bindings that compile to C++), so a
// streamed answer never copies itself into script strings piece by piece. Of a very long text
// only the start is laid out; a line under it names the rest, with "Show more".
Column {
    id: view
    objectName: "markdownView"

    property alias markdown: blocks.markdown
    // The base size: headings, inline code and code blocks are sized from it.
    property int fontSize: Theme.fontBody
    property color textColor: Theme.label
    // Quoted text.
    property color secondaryTextColor: Theme.secondaryLabel
    // Links and the bars of quotes.
    property color accentColor: Theme.indigo
    // The bullets of bulleted lists outside quotes (numbers keep the text colour).
    property color bulletColor: view.textColor
    // Inline code and code blocks: a faint tint of the text colour, so they show on a bubble or
    // card of any colour without white patches.
    property color codeBackground: Theme.alpha(Theme.label, 0.06)
    // The lines of tables, visible in both appearances.
    property color tableBorderColor: Theme.alpha(Theme.label, 0.22)
    property color ruleColor: Theme.divider
    property bool selectable: true
    // Another look of headings, paragraphs, list items and strong text (a `MarkdownTheme`).
    property alias theme: blocks.theme
    readonly property alias blockModel: blocks

    spacing: 0

    MarkdownBlockModel {
        id: blocks
        baseFontSize: view.fontSize
        fontFamily: Theme.fontFamily
        codeBackground: view.codeBackground
        linkColor: view.accentColor
        borderColor: view.tableBorderColor
        layoutWidth: view.width
    }

    Repeater {
        model: blocks
        delegate: Item {
            id: block
            objectName: "markdownBlock"

            required property string kind
            required property string richText
            required property int headingLevel
            required property int listDepth
            required property string marker
            required property int taskState
            required property int quoteDepth
            required property bool continuesQuote
            required property string code
            required property real topSpacing
            required property real fontScale
            required property int fontWeight
            required property MarkdownTableModel table

            readonly property bool isText: block.kind === "paragraph" || block.kind === "heading"
            readonly property real quoteStep: 3 + Math.round(view.fontSize * 0.5)
            readonly property real listStep: Math.round(view.fontSize * 1.6)
            readonly property real indent: block.quoteDepth * block.quoteStep + block.listDepth * block.listStep
            readonly property int textSize: block.fontScale > 0 ? Math.round(view.fontSize * block.fontScale)
                                          : block.kind !== "heading" ? view.fontSize
                                          : block.headingLevel === 1 ? Math.round(view.fontSize * 1.4)
                                          : block.headingLevel === 2 ? Math.round(view.fontSize * 1.2)
                                          : block.headingLevel === 3 ? Math.round(view.fontSize * 1.05)
                                          : block.headingLevel === 4 ? view.fontSize
                                          : Math.round(view.fontSize * 0.92)
            readonly property color blockTextColor: block.quoteDepth > 0 ? view.secondaryTextColor : view.textColor

            width: view.width
            height: block.topSpacing + content.height

            Repeater {
                model: block.quoteDepth
                delegate: Rectangle {
                    required property int index
                    objectName: "markdownQuoteBar"
                    x: index * block.quoteStep
                    y: block.continuesQuote ? 0 : block.topSpacing
                    width: 3
                    height: block.height - y
                    radius: 1.5
                    color: Theme.alpha(view.accentColor, 0.6)
                }
            }

            Text {
                objectName: "markdownListMarker"
                visible: block.marker !== "" && block.taskState < 0
                x: block.indent - block.listStep
                y: block.topSpacing
                width: block.listStep - 6
                horizontalAlignment: Text.AlignRight
                text: block.marker
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: block.textSize
                // A bullet is one character ("•", "◦", "▪"); a number ends in "." or ")".
                color: block.quoteDepth === 0 && block.marker.length === 1 ? view.bulletColor : block.blockTextColor
            }
            Icon {
                objectName: "markdownTaskBox"
                visible: block.marker !== "" && block.taskState >= 0
                x: block.indent - 6 - width
                y: block.topSpacing + 1
                name: block.taskState === 1 ? "checkmark.square.fill" : "square"
                size: block.textSize + 2
                color: block.taskState === 1 ? view.accentColor : block.blockTextColor
            }

            Column {
                id: content
                x: block.indent
                y: block.topSpacing
                width: block.width - block.indent

                TextEdit {
                    objectName: "markdownText"
                    // Given its width: a list row settles without laying it out on one line.
                    readonly property bool settlesByWidth: true
                    visible: block.isText
                    width: content.width
                    readOnly: true
                    selectByMouse: view.selectable
                    activeFocusOnPress: view.selectable
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.RichText
                    text: block.isText ? block.richText : ""
                    font.family: Theme.fontFamily
                    font.pixelSize: block.textSize
                    font.weight: block.fontWeight > 0 ? block.fontWeight
                                 : block.kind !== "heading" ? Font.Normal : block.headingLevel <= 2 ? Font.Bold : Font.DemiBold
                    color: block.blockTextColor
                    selectionColor: Theme.alpha(Theme.indigo, 0.3)
                    selectedTextColor: view.textColor
                    onLinkActivated: function(link) { MarkdownRenderer.openLink(link) }
                    HoverHandler {
                        cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : (view.selectable ? Qt.IBeamCursor : Qt.ArrowCursor)
                    }
                }

                // Code blocks are rare: built only for a block of that kind.
                Repeater {
                    model: block.kind === "code" ? 1 : 0
                    delegate: Rectangle {
                        objectName: "markdownCodeBlock"
                        width: content.width
                        height: codeText.implicitHeight
                        radius: 8
                        color: view.codeBackground
                        clip: true
                        Flickable {
                            anchors.fill: parent
                            contentWidth: Math.max(width, codeText.implicitWidth)
                            contentHeight: codeText.implicitHeight
                            flickableDirection: Flickable.HorizontalFlick
                            boundsBehavior: Flickable.StopAtBounds
                            interactive: contentWidth > width
                            TextEdit {
                                id: codeText
                                objectName: "markdownCode"
                                padding: 10
                                readOnly: true
                                selectByMouse: view.selectable
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.NoWrap
                                text: block.code
                                font.family: "monospace"
                                font.pixelSize: Math.round(view.fontSize * 0.92)
                                color: view.textColor
                                selectionColor: Theme.alpha(Theme.indigo, 0.3)
                                selectedTextColor: view.textColor
                            }
                        }
                    }
                }

                // Tables lay out only the cells in sight: rows as a list under a header that
                // stays, columns scrolled sideways inside the answer, at most a screenful tall.
                // A table wider than the answer scrolls sideways as the desktop's wide views do:
                // the horizontal wheel or Shift with the wheel, and a scroll bar under its rows
                // that stays shown and can be dragged.
                Repeater {
                    model: block.kind === "table" ? 1 : 0
                    delegate: Item {
                        id: tableBox
                        objectName: "markdownTable"
                        readonly property real maximumHeight: Math.round(view.fontSize * 32)
                        readonly property MarkdownTableModel tableModel: block.table
                        readonly property bool overflows: cells.contentWidth > cells.width + 0.5
                        // The room of the scroll bar under the rows, there only while it shows.
                        readonly property real barRoom: tableBox.overflows ? sidewaysBar.implicitHeight : 0
                        // Pixels scrolled sideways per notch of the wheel.
                        readonly property real wheelStep: Math.round(view.fontSize * 4)
                        width: Math.min(content.width, (tableBox.tableModel ? tableBox.tableModel.naturalWidth : 0) + 1)
                        height: Math.min(tableBox.maximumHeight, header.height + Math.max(0, cells.contentHeight) + 1) + tableBox.barRoom
                        clip: true

                        function scrollSideways(dx) {
                            const end = Math.max(0, cells.contentWidth - cells.width)
                            cells.contentX = Math.max(0, Math.min(end, cells.contentX + dx))
                        }

                        Connections {
                            target: tableBox.tableModel
                            function onColumnWidthsChanged() {
                                header.forceLayout()
                                cells.forceLayout()
                            }
                        }
                        HorizontalHeaderView {
                            id: header
                            objectName: "markdownTableHeader"
                            x: 1
                            y: 1
                            width: tableBox.width - 1
                            height: Math.max(1, header.contentHeight)
                            syncView: cells
                            model: tableBox.tableModel
                            interactive: false
                            // The header's model passes on only the display role: the cell takes
                            // its column's alignment from the table.
                            delegate: MarkdownTableCell {
                                required property string display
                                required property int column
                                html: display
                                alignment: tableBox.tableModel ? tableBox.tableModel.columnAlignment(column) : Qt.AlignLeft
                                // A cut header cell names the rest in its own text.
                                moreText: ""
                                canShowMore: false
                                isHeader: true
                                padding: tableBox.tableModel ? tableBox.tableModel.cellPadding : 0
                                fontSize: view.fontSize
                                textColor: block.blockTextColor
                                lineColor: view.tableBorderColor
                                selectable: view.selectable
                            }
                        }
                        TableView {
                            id: cells
                            objectName: "markdownTableCells"
                            x: 1
                            y: header.y + header.height
                            width: tableBox.width - 1
                            // A table shown with many rows at once lays them out a step a frame
                            // (`MarkdownTableModel::shownHeight`); the box keeps their room.
                            height: Math.min(tableBox.height - tableBox.barRoom - cells.y, tableBox.tableModel ? tableBox.tableModel.shownHeight : 0)
                            model: tableBox.tableModel
                            // Known, not estimated from the columns in sight: the last columns
                            // stay in reach.
                            contentWidth: tableBox.tableModel ? tableBox.tableModel.naturalWidth : 0
                            boundsBehavior: Flickable.StopAtBounds
                            columnWidthProvider: function(column) { return tableBox.tableModel ? tableBox.tableModel.columnWidth(column) : 0 }
                            ScrollBar.horizontal: ThemedScrollBar {
                                id: sidewaysBar
                                objectName: "markdownTableScrollBar"
                                parent: tableBox
                                x: cells.x
                                y: cells.y + cells.height
                                width: cells.width
                                policy: tableBox.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                            }
                            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                            delegate: MarkdownTableCell {
                                id: bodyCell
                                required property int row
                                required property int column
                                padding: tableBox.tableModel ? tableBox.tableModel.cellPadding : 0
                                fontSize: view.fontSize
                                textColor: block.blockTextColor
                                lineColor: view.tableBorderColor
                                accentColor: view.accentColor
                                selectable: view.selectable
                                // The row grows with what the cell shows now.
                                onShowMoreClicked: {
                                    tableBox.tableModel.showMoreOfCell(bodyCell.row, bodyCell.column)
                                    cells.forceLayout()
                                }
                            }
                        }
                        // The table's left and top lines; each cell draws its right and bottom.
                        Rectangle { width: 1; height: tableBox.height - tableBox.barRoom; color: view.tableBorderColor }
                        Rectangle { width: tableBox.width; height: 1; color: view.tableBorderColor }
                        // The wheel over a wide table: sideways with Shift or a horizontal
                        // wheel; a plain vertical turn goes on to the rows or the answer around.
                        MouseArea {
                            objectName: "markdownTableWheelArea"
                            anchors.fill: parent
                            z: 2
                            enabled: tableBox.overflows
                            acceptedButtons: Qt.NoButton
                            onWheel: function(wheel) {
                                const shifted = (wheel.modifiers & Qt.ShiftModifier) !== 0
                                const across = wheel.angleDelta.x !== 0 ? wheel.angleDelta.x : (shifted ? wheel.angleDelta.y : 0)
                                const pixels = wheel.pixelDelta.x !== 0 ? wheel.pixelDelta.x : (shifted ? wheel.pixelDelta.y : 0)
                                if (across === 0 && pixels === 0) {
                                    wheel.accepted = false
                                    return
                                }
                                tableBox.scrollSideways(pixels !== 0 ? -pixels : -across / 120 * tableBox.wheelStep)
                                wheel.accepted = true
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "markdownRule"
                    visible: block.kind === "rule"
                    width: content.width
                    height: 1
                    color: view.ruleColor
                }
            }
        }
    }
    // The room the blocks not built yet will take (a long text's blocks come a few a frame).
    Item {
        objectName: "markdownPending"
        width: view.width
        height: blocks.pendingHeight
    }
    // Under a text too long to lay out whole.
    Row {
        objectName: "markdownMore"
        visible: blocks.isTruncated
        width: view.width
        topPadding: 6
        spacing: Theme.spacingSmall

        Text {
            objectName: "markdownMoreText"
            width: Math.min(implicitWidth, view.width - (showMore.visible ? showMore.width + parent.spacing : 0))
            anchors.verticalCenter: parent.verticalCenter
            text: blocks.moreText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: view.secondaryTextColor
        }
        ThemedButton {
            id: showMore
            objectName: "markdownShowMore"
            visible: blocks.canShowMore
            anchors.verticalCenter: parent.verticalCenter
            label: "Show more"
            style: "borderless"
            small: true
            tint: view.accentColor
            onClicked: blocks.showMore()
        }
    }
}
