pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Meetings

// A borderless menu button of the notes views: a symbol and a one-line label that open a menu of
// one fixed first item ("All Clients", "No Project"…) and, below a divider, one item per option
// (each "id", "name", "symbol"). The menu is only the choice; the view model acts on it. The menu
// is made the first time the button is clicked, so that a page of these buttons makes none of
// their items until one is wanted.
AbstractButton {
    id: button
    property string symbol
    property string label
    property string firstItemText
    property var options: []
    property string helpText
    // The label is shortened at its end beyond this width.
    property real maximumLabelWidth: 200
    // An option's "id", or the empty text for the first item.
    signal chosen(string identifier)
    property MacMenu madeMenu: null

    hoverEnabled: true
    leftPadding: 6
    rightPadding: 6
    topPadding: 3
    bottomPadding: 3
    ToolTip.visible: button.hovered && button.helpText.length > 0 && Window.window !== null
    ToolTip.text: button.helpText
    onClicked: {
        button.madeMenu = button.madeMenu ?? menuComponent.createObject(button)
        button.madeMenu.popup(button, 0, button.height + 2)
    }

    contentItem: Row {
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: button.symbol
            size: 11
            color: button.enabled ? Theme.indigo : Theme.tertiaryLabel
        }
        Text {
            objectName: "menuButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.maximumLabelWidth)
            text: button.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: button.enabled ? Theme.indigo : Theme.tertiaryLabel
        }
    }
    background: Rectangle {
        radius: 5
        color: button.hovered && button.enabled ? Theme.alpha(Theme.label, 0.06) : "transparent"
    }

    Component {
        id: menuComponent
        MacMenu {
            id: menu
            objectName: "noteMenu"
            MacMenuItem {
                objectName: "firstMenuItem"
                text: button.firstItemText
                onTriggered: button.chosen("")
            }
            MenuSeparator {
                visible: button.options.length > 0
                height: visible ? implicitHeight : 0
            }
            Instantiator {
                model: button.options
                delegate: MacMenuItem {
                    required property var modelData
                    objectName: "optionMenuItem"
                    text: modelData.name
                    symbol: modelData.symbol
                    onTriggered: button.chosen(modelData.id)
                }
                onObjectAdded: function(index, object) { menu.insertItem(index + 2, object) }
                onObjectRemoved: function(index, object) { menu.removeItem(object) }
            }
        }
    }
}
