pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Onboarding

// Step 5: where calendar meetings come from: all calendars or one. Without a calendar source
// the step explains so and offers to pick calendar files.
Column {
    id: step
    required property OnboardingPermissions permissions
    required property OnboardingCalendarSources sources
    width: parent ? parent.width : 640
    spacing: 24

    Component.onCompleted: {
        step.permissions.refreshPermissionStates()
        step.sources.refresh()
    }

    StepHeader {
        width: parent.width
        icon: "calendar.badge.checkmark"
        iconSize: 44
        iconOpacity: 0.85
        glowColor: Theme.alpha(Theme.white, 0.25)
        title: "Choose a calendar source"
        subtitle: "Tanvo can import from all calendars, or only the calendar where your meetings live."
        subtitleOpacity: 0.65
        subtitleMaximumWidth: 520
    }

    // Access missing: the explanation and the grant button.
    Rectangle {
        objectName: "calendarAccessCard"
        width: parent.width
        visible: step.sources.body === OnboardingCalendarSources.AccessMissing
        height: accessColumn.height + 44
        radius: 14
        color: Theme.alpha(Theme.white, 0.06)
        Column {
            id: accessColumn
            anchors.centerIn: parent
            width: parent.width - 44
            spacing: 14
            OnboardingLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 520)
                horizontalAlignment: Text.AlignHCenter
                text: "Calendar files are optional. Add the ICS files your calendar application exports to choose a source calendar, or continue and set it later in Settings."
                opacityLevel: 0.65
                font.pixelSize: Theme.fontCallout
                wrapMode: Text.Wrap
            }
            OnboardingPlateButton {
                objectName: "grantCalendarButton"
                anchors.horizontalCenter: parent.horizontalCenter
                symbol: "lock.open"
                symbolSize: Theme.fontBody + 1
                title: "Add Calendar Files…"
                horizontalPadding: 22
                onClicked: calendarDialog.open()
            }
        }
    }

    // Access granted, but no calendar in the sources.
    Rectangle {
        objectName: "noCalendarsCard"
        width: parent.width
        visible: step.sources.body === OnboardingCalendarSources.NoCalendars
        height: noCalendarsText.height + 36
        radius: 12
        color: Theme.alpha(Theme.white, 0.06)
        OnboardingLabel {
            id: noCalendarsText
            anchors.centerIn: parent
            width: parent.width - 36
            horizontalAlignment: Text.AlignHCenter
            text: "No calendars are available yet. You can choose one later in Settings."
            opacityLevel: 0.6
            font.pixelSize: Theme.fontCallout
            wrapMode: Text.Wrap
        }
    }

    ListView {
        id: list
        objectName: "calendarList"
        width: parent.width
        height: Math.min(contentHeight, 320)
        visible: step.sources.body === OnboardingCalendarSources.CalendarList
        clip: true
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        model: step.sources
        ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
        // One stop of Tab: the arrow, page, Home and End keys choose the calendar.
        ListSelectionKeys {
            view: list
            selectedRole: "isSelected"
            keyRole: "identifier"
            onSelected: function(row, key) { step.sources.choose(key) }
        }
        delegate: CalendarSourceOptionRow {
            id: listRow
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(listRow)
            required property string identifier
            required title
            required subtitle
            required isSelected
            objectName: identifier.length > 0 ? "calendarOption" : "allCalendarsOption"
            x: 2
            width: list.width - 4 - (list.contentHeight > list.height ? 10 : 0)
            onTapped: {
                list.forceActiveFocus(Qt.MouseFocusReason)
                step.sources.choose(identifier)
            }
        }
    }

    OnboardingLabel {
        objectName: "calendarFooter"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "You can change this anytime in Settings → General → Calendar Source."
        opacityLevel: 0.45
        font.pixelSize: Theme.fontCaption + 1
    }

    CalendarSourceDialog {
        id: calendarDialog
        objectName: "calendarDialog"
        onAccepted: step.permissions.addCalendarSources(selectedFiles)
    }
}
