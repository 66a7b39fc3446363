pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views

// Step 7: why headphones give the best recordings, in three reasons and a note.
Column {
    id: step
    property var rows: []
    width: parent ? parent.width : 640
    spacing: 28

    StepHeader {
        width: parent.width
        icon: "airpods.max"
        iconSize: 56
        iconOpacity: 0.85
        glowColor: Theme.alpha(Theme.white, 0.25)
        title: "For the Best Experience"
        subtitle: "Use headphones during meetings."
        subtitleSize: Theme.fontTitle3
        subtitleOpacity: 0.7
    }
    Column {
        width: parent.width
        spacing: 12
        Repeater {
            model: step.rows
            BestExperienceRow {
                required property var modelData
                objectName: "experienceRow"
                width: parent.width
                icon: modelData.icon
                iconColor: modelData.color
                title: modelData.title
                subtitle: modelData.subtitle
            }
        }
    }
    Rectangle {
        objectName: "headphonesNote"
        width: parent.width
        height: noteText.height + 28
        radius: 10
        color: Theme.alpha(Theme.white, 0.06)
        Icon {
            id: noteIcon
            x: 14
            y: 14
            name: "info.circle.fill"
            size: Theme.fontCallout + 2
            color: Theme.alpha(Theme.white, 0.55)
        }
        OnboardingLabel {
            id: noteText
            objectName: "headphonesNoteText"
            x: noteIcon.x + noteIcon.width + 10
            y: 14
            width: parent.width - x - 14
            text: "Recording on built-in speakers still works — Tanvo suppresses speaker bleed in the mic automatically. You just get the cleanest results with headphones."
            opacityLevel: 0.55
            font.pixelSize: Theme.fontCaption + 1
            wrapMode: Text.Wrap
        }
    }
}
