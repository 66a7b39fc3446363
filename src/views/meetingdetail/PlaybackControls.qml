import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The stored recording: play or pause, the position, a scrubber, the length, and the copy in
// the file manager and the deletion of the saved audio.
RowLayout {
    id: playback
    required property MacMeetingDetailViewModel viewModel
    spacing: 12

    MacColumnIconButton {
        objectName: "playPauseButton"
        implicitWidth: 28
        implicitHeight: 28
        systemImage: playback.viewModel.isPlaybackActive ? "pause.fill" : "play.fill"
        tint: Theme.label
        isActive: true
        help: playback.viewModel.isPlaybackActive ? "Pause" : "Play"
        onClicked: playback.viewModel.togglePlayback()
    }
    Text {
        objectName: "playbackElapsed"
        Layout.preferredWidth: 48
        horizontalAlignment: Text.AlignRight
        textFormat: Text.PlainText
        text: playback.viewModel.playbackElapsedText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.secondaryLabel
    }
    Item {
        id: scrubber
        objectName: "playbackScrubber"
        Layout.fillWidth: true
        Layout.preferredHeight: 20
        readonly property real playedWidth: scrubber.width * playback.viewModel.playbackFraction

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 4
            radius: 2
            color: Theme.cardBackground
            border.width: 0.5
            border.color: Theme.alpha(Theme.border, 0.6)
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: scrubber.playedWidth
            height: 4
            radius: 2
            color: Theme.indigo
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            x: Math.max(0, scrubber.playedWidth - 5)
            width: 10
            height: 10
            radius: 5
            color: Theme.indigo
        }
        MouseArea {
            anchors.fill: parent
            onPressed: function(mouse) { playback.viewModel.seekToFraction(mouse.x / Math.max(1, scrubber.width)) }
            onPositionChanged: function(mouse) { playback.viewModel.seekToFraction(mouse.x / Math.max(1, scrubber.width)) }
        }
    }
    Text {
        objectName: "playbackTotal"
        Layout.preferredWidth: 48
        textFormat: Text.PlainText
        text: playback.viewModel.playbackTotalText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.secondaryLabel
    }
    MacColumnIconButton {
        objectName: "revealAudioButton"
        implicitWidth: 24
        implicitHeight: 24
        systemImage: "folder"
        help: "Show audio file in the file manager"
        onClicked: playback.viewModel.revealAudioInFinder()
    }
    MacColumnIconButton {
        objectName: "deleteAudioButton"
        implicitWidth: 24
        implicitHeight: 24
        systemImage: "trash"
        tint: Theme.systemRed
        isActive: true
        help: "Delete saved audio"
        onClicked: playback.viewModel.deleteSavedAudio()
    }
}
