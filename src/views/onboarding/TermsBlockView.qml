pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views

// One block of the terms, drawn by its kind: running text, a bulleted list, a disclaimer in
// capitals in a faint box, or a remark in an amber-bordered box. Every block spans the column
// and wraps; nothing is cut off.
Item {
    id: block
    property string kind: "paragraph"
    property string text
    property var items: []
    readonly property bool isBoxed: kind === "allCaps" || kind === "callout"

    height: kind === "bullets" ? bulletList.height : isBoxed ? box.height : paragraph.height

    OnboardingLabel {
        id: paragraph
        objectName: "paragraphText"
        width: parent.width
        visible: block.kind === "paragraph"
        text: block.kind === "paragraph" ? block.text : ""
        opacityLevel: 0.78
        font.pixelSize: 13
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: font.pixelSize * 1.3 + 3
    }

    Column {
        id: bulletList
        width: parent.width
        visible: block.kind === "bullets"
        spacing: 6
        Repeater {
            model: block.kind === "bullets" ? block.items : []
            TermsBulletRow {
                required property var modelData
                objectName: "bulletRow"
                width: bulletList.width
                text: modelData
            }
        }
    }

    Rectangle {
        id: box
        objectName: block.kind === "allCaps" ? "allCapsBox" : block.kind === "callout" ? "calloutBox" : "unusedBox"
        width: parent.width
        visible: block.isBoxed
        height: boxText.height + 24
        radius: 8
        color: block.kind === "callout" ? Theme.alpha(Theme.amber, 0.08) : Theme.alpha(Theme.white, 0.04)
        border.width: block.kind === "callout" ? 1 : 0
        border.color: Theme.alpha(Theme.amber, 0.35)
        OnboardingLabel {
            id: boxText
            objectName: "boxText"
            x: 12
            y: 12
            width: parent.width - 24
            text: block.isBoxed ? block.text : ""
            opacityLevel: 0.85
            font.family: block.kind === "allCaps" ? "monospace" : Theme.fontFamily
            font.pixelSize: block.kind === "allCaps" ? 12 : 13
            font.weight: block.kind === "allCaps" ? Font.DemiBold : Font.Medium
            font.letterSpacing: block.kind === "allCaps" ? 0.4 : 0
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize * 1.3 + (block.kind === "allCaps" ? 2 : 3)
        }
    }
}
