pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// One turn of the transcript editor: its speaker button and its words. The button asks for the
// editor's one speaker menu.
RowLayout {
    id: row
    required property MacMeetingDetailViewModel viewModel
    required property int index
    required property string speaker
    required property string text
    // The speaker button was pressed: the menu opens under `button` for this turn.
    signal speakerMenuRequested(Item button)
    spacing: 10

    AbstractButton {
        id: speakerButton
        objectName: "speakerMenuButton"
        Layout.alignment: Qt.AlignTop
        implicitWidth: 160
        leftPadding: 10
        rightPadding: 10
        topPadding: 7
        bottomPadding: 7
        onClicked: row.speakerMenuRequested(speakerButton)
        contentItem: RowLayout {
            spacing: 8
            Icon { name: "waveform"; size: Theme.fontCaption; color: Theme.indigo }
            Text {
                Layout.fillWidth: true
                text: row.speaker.length > 0 ? row.speaker : "No speaker"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.DemiBold
                color: Theme.alpha(Theme.label, 0.82)
            }
            Icon { name: "chevron.up.chevron.down"; size: 10; font.weight: Font.DemiBold; color: Theme.secondaryLabel }
        }
        background: Rectangle {
            radius: height / 2
            color: Theme.alpha(Theme.indigo, 0.08)
            border.width: 0.7
            border.color: Theme.alpha(Theme.indigo, 0.2)
        }
    }
    TextArea {
        id: words
        objectName: "turnText"
        Layout.fillWidth: true
        Layout.minimumHeight: 54
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        padding: 6
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        color: Theme.label
        Component.onCompleted: text = row.text
        onTextChanged: row.viewModel.turns.setText(row.index, text)
        background: Rectangle {
            radius: 8
            color: Theme.alpha(Theme.cardBackground, 0.6)
            border.width: 0.6
            border.color: Theme.alpha(Theme.border, 0.25)
        }
    }
}
