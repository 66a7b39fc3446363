import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A pop-up picker over a list of {text, ...} entries (textRole "text" by default); shows
// `placeholder` while no entry is chosen (currentIndex -1).
ComboBox {
    id: control
    property string placeholder: ""
    // Optional roles of each entry: a symbol name, or a hex colour drawn as a dot, before its text.
    property string symbolRole: ""
    property string colorRole: ""

    textRole: "text"
    opacity: control.enabled ? 1.0 : 0.4
    implicitHeight: 26
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    leftPadding: Theme.spacingMedium

    displayText: control.currentIndex < 0 ? control.placeholder : control.currentText
    contentItem: Text {
        leftPadding: 0
        rightPadding: control.indicator.width + Theme.spacingSmall
        textFormat: Text.PlainText
        text: control.displayText
        font: control.font
        color: Theme.label
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: Icon {
        x: control.width - width - Theme.spacingSmall
        y: (control.height - height) / 2
        name: "chevron.down"
        size: Theme.fontBody
        color: Theme.secondaryLabel
    }
    background: Rectangle {
        radius: 6
        color: Theme.alpha(Theme.label, control.hovered ? 0.1 : 0.07)
        border.width: 0.5
        border.color: Theme.alpha(Theme.label, 0.12)
    }
    delegate: ItemDelegate {
        id: entry
        required property int index
        required property var modelData
        width: control.width
        highlighted: control.highlightedIndex === entry.index
        contentItem: Row {
            spacing: Theme.spacingCompact
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbolRole.length > 0
                name: control.symbolRole.length > 0 ? (entry.modelData[control.symbolRole] ?? "") : ""
                size: control.font.pixelSize
                color: entry.highlighted ? Theme.white : Theme.label
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.colorRole.length > 0
                width: 8
                height: 8
                radius: 4
                color: control.colorRole.length > 0 ? Theme.fromHex(entry.modelData[control.colorRole] ?? "") : "transparent"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                width: entry.width - x - entry.rightPadding - entry.leftPadding
                text: control.textRole.length > 0 && entry.modelData[control.textRole] !== undefined
                      ? entry.modelData[control.textRole] : entry.modelData
                font: control.font
                color: entry.highlighted ? Theme.white : Theme.label
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
        background: Rectangle {
            color: entry.highlighted ? Theme.indigo : "transparent"
            radius: 4
        }
    }
    popup.background: Rectangle {
        color: Theme.cardBackground
        radius: 6
        border.width: 0.5
        border.color: Theme.border
    }
}
