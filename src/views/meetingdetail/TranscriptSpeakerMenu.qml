pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The speaker menu of the transcript editor, one for all its turns: "No speaker", then every
// name offered (`speakerChoices`, read as the menu opens), the turn's own speaker checked.
// The names are a list that makes only the entries in view: a diarized transcript may name tens
// of thousands of speakers.
MacMenu {
    id: speakerMenu
    objectName: "speakerMenu"
    required property MacMeetingDetailViewModel viewModel
    // The turn the menu was opened for, and its speaker then.
    property int turn: -1
    property string speaker

    // Opens the menu under `button` for the turn at `turnIndex`.
    function show(button, turnIndex, turnSpeaker) {
        speakerMenu.turn = turnIndex
        speakerMenu.speaker = turnSpeaker
        speakerMenu.viewModel.loadSpeakerChoices()
        choices.positionViewAtBeginning()
        speakerMenu.popup(button, 0, button.height)
    }
    function choose(name) {
        speakerMenu.viewModel.turns.setSpeaker(speakerMenu.turn, name)
        speakerMenu.dismiss()
    }

    MacMenuItem {
        objectName: "noSpeakerChoice"
        text: "No speaker"
        onTriggered: speakerMenu.choose("")
    }
    MenuSeparator {}
    // One entry of the menu holding the names: at most a screenful tall, scrolling beyond.
    MenuItem {
        id: namesEntry
        implicitWidth: 260
        implicitHeight: choices.height
        // The entry itself is no choice; its rows are.
        hoverEnabled: false
        background: Item {}
        contentItem: ListView {
            id: choices
            objectName: "speakerChoices"
            height: Math.min(choices.contentHeight, 26 * 14)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: speakerMenu.viewModel.speakerChoices
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: MacMenuItem {
                id: choice
                // The model's row ("display" is the name; a button's own `display` is its look).
                required property var model
                objectName: "speakerChoice"
                width: ListView.view.width
                text: choice.model.display
                isCurrent: speakerMenu.speaker === choice.text
                highlighted: choice.hovered
                onTriggered: speakerMenu.choose(choice.text)
            }
        }
    }
}
