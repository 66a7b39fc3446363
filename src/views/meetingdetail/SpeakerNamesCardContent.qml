pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The speaker labels of the transcript, each with a picker of the people it may be and a button
// that clears its name. Only the names read through the mapping change; the transcript stays.
// Rows have one fixed height, so the card's height is known before any row is made; only the
// rows in the page's view (`flickable`) are made, as a diarized transcript may hold thousands of
// labels.
Item {
    id: card
    required property MacAttendeesTabViewModel editor
    // The page's scrolling area, which the list follows.
    property Flickable flickable
    readonly property int rowHeight: 39
    implicitHeight: description.height + card.editor.speakers.count * card.rowHeight

    Text {
        id: description
        width: card.width
        bottomPadding: 8
        wrapMode: Text.Wrap
        text: "Map diarization labels in the transcript to real attendees. Changes apply everywhere the transcript is shown — the underlying recording is untouched."
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.secondaryLabel
    }
    NestedListView {
        objectName: "speakerRows"
        y: description.height
        width: card.width
        height: card.editor.speakers.count * card.rowHeight
        flickable: card.flickable
        model: card.editor.speakers
        delegate: Item {
            id: speaker
            required property string label
            required property string name
            required property bool isMapped
            required property int choiceIndex
            required property bool isLast
            objectName: "speakerRow"
            width: ListView.view.width
            height: card.rowHeight

            RowLayout {
                id: line
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 12
                Icon {
                    Layout.preferredWidth: 18
                    name: "waveform"
                    color: Theme.secondaryLabel
                }
                Text {
                    objectName: "speakerLabel"
                    Layout.minimumWidth: 90
                    text: speaker.label
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.Medium
                    color: Theme.label
                }
                ThemedComboBox {
                    objectName: "speakerPicker"
                    Layout.preferredWidth: 220
                    textRole: ""
                    model: card.editor.speakerMenuEntries
                    currentIndex: speaker.choiceIndex
                    // A stored name that is no longer offered still shows.
                    placeholder: speaker.name
                    onActivated: function(index) {
                        card.editor.setSpeakerName(speaker.label, index === 0 ? "" : card.editor.speakerMenuEntries[index])
                    }
                }
                ThemedButton {
                    objectName: "clearSpeakerButton"
                    visible: speaker.isMapped
                    style: "plain"
                    systemImage: "xmark.circle.fill"
                    labelColor: Theme.secondaryLabel
                    toolTip: "Clear"
                    onClicked: card.editor.clearSpeaker(speaker.label)
                }
                Item { Layout.fillWidth: true }
            }
            Rectangle {
                visible: !speaker.isLast
                anchors.bottom: parent.bottom
                x: 30
                width: parent.width - 30
                height: 1
                color: Theme.divider
            }
        }
    }
}
