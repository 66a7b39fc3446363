pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Chat

// The persona menu of a chat: a capsule that shows the active persona (its emoji and name, in
// its colour) or "Persona", and a menu of "Default Assistant" and the enabled personas (the
// active one marked " ✓"). The chat page's capsule is a little larger than the sheets'.
ChatCapsule {
    id: persona
    objectName: "personaMenuButton"

    // "hasPersona", "emoji", "label", "color".
    property var capsule: ({})
    // Each: "id", "title".
    property var entries: []
    property bool compact: false
    signal defaultChosen()
    signal personaChosen(string id)

    readonly property bool hasPersona: persona.capsule.hasPersona === true
    symbol: "person.crop.circle.badge.questionmark"
    emoji: persona.hasPersona ? persona.capsule.emoji : ""
    label: persona.capsule.label ?? "Persona"
    labelSize: persona.compact ? Theme.fontCaption : Theme.fontSubheadline
    labelWeight: Font.DemiBold
    symbolSize: Theme.fontCaption
    itemSpacing: 5
    showsChevron: true
    maximumLabelWidth: 320
    leftPadding: persona.compact ? 9 : 10
    rightPadding: persona.compact ? 9 : 10
    topPadding: persona.compact ? 4 : 5
    bottomPadding: persona.compact ? 4 : 5
    foreground: persona.hasPersona ? persona.capsule.color : Theme.secondaryLabel
    fill: persona.hasPersona ? Theme.alpha(persona.capsule.color, 0.2)
                             : persona.compact ? Theme.alpha(Theme.secondaryLabel, 0.12) : Theme.alpha(Theme.cardBackground, 0.6)

    onClicked: menu.open()

    MacMenu {
        id: menu
        objectName: "personaMenu"
        y: persona.height + 4
        MenuItem {
            objectName: "defaultAssistantItem"
            text: "Default Assistant"
            implicitHeight: 26
            contentItem: Row {
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "bubble.left.and.bubble.right"
                    size: 12
                    color: Theme.label
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Default Assistant"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                }
            }
            onTriggered: persona.defaultChosen()
        }
        MenuSeparator {}
        Instantiator {
            model: persona.entries
            delegate: MenuItem {
                id: entry
                required property var modelData
                objectName: "personaMenuItem"
                implicitHeight: 26
                text: entry.modelData.title
                contentItem: Text {
                    text: entry.modelData.title
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                }
                // Closed first: the choice rebuilds the items, and the menu's own closing with them.
                onTriggered: {
                    entry.menu.dismiss()
                    persona.personaChosen(entry.modelData.id)
                }
            }
            onObjectAdded: function(index, object) { menu.insertItem(index + 2, object) }
            onObjectRemoved: function(index, object) { menu.removeItem(object) }
        }
    }
}
