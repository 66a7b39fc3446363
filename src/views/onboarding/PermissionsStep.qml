import QtQuick
import Tanvo.Views
import Tanvo.Views.Onboarding

// Step 4: the five permissions, each with its state and the action that asks for it. The
// states are read again each time the step is shown.
Column {
    id: step
    required property OnboardingPermissions permissions
    width: parent ? parent.width : 640
    spacing: 28

    Component.onCompleted: step.permissions.refreshPermissionStates()

    StepHeader {
        width: parent.width
        icon: "lock.shield"
        title: "Permissions"
        subtitle: "Tanvo needs a few permissions to work its magic."
    }
    Column {
        width: parent.width
        spacing: 12
        PermissionRow {
            objectName: "microphoneRow"
            width: parent.width
            icon: "mic.fill"
            title: "Microphone"
            subtitle: "Required for recording meetings"
            isGranted: step.permissions.micGranted
            actionTitle: "Allow"
            onRequest: step.permissions.requestMicrophoneAccess()
        }
        PermissionRow {
            objectName: "systemAudioRow"
            width: parent.width
            icon: "speaker.wave.2.fill"
            title: "System Audio"
            subtitle: step.permissions.systemAudioSubtitle
            isGranted: step.permissions.systemAudioGranted
            actionTitle: step.permissions.systemAudioActionTitle
            onRequest: step.permissions.requestSystemAudioPermission()
        }
        PermissionRow {
            objectName: "screenRecordingRow"
            width: parent.width
            icon: "rectangle.dashed.badge.record"
            title: "Output Monitor Recording"
            subtitle: step.permissions.screenRecordingSubtitle
            isGranted: step.permissions.screenRecordingGranted
            actionTitle: step.permissions.screenRecordingActionTitle
            onRequest: step.permissions.requestScreenRecordingPermission()
        }
        PermissionRow {
            objectName: "calendarRow"
            width: parent.width
            icon: "calendar"
            title: "Calendar"
            subtitle: "Optional — sync your calendar events"
            isGranted: step.permissions.calendarGranted
            actionTitle: "Allow"
            onRequest: calendarDialog.open()
        }
        PermissionRow {
            objectName: "notificationsRow"
            width: parent.width
            icon: "bell.fill"
            title: "Notifications"
            subtitle: step.permissions.notificationSubtitle
            isGranted: step.permissions.notificationsGranted
            actionTitle: step.permissions.notificationActionTitle
            onRequest: step.permissions.requestNotificationPermission()
        }
    }
    CalendarSourceDialog {
        id: calendarDialog
        objectName: "calendarDialog"
        onAccepted: step.permissions.addCalendarSources(selectedFiles)
    }
}
