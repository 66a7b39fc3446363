import QtQuick
import Tanvo.Views
import Tanvo.Views.Onboarding

// Step 8: follow the desktop's appearance or always dark; every window follows at once.
Column {
    id: step
    required property MacOnboardingViewModel flow
    width: parent ? parent.width : 640
    spacing: 28

    StepHeader {
        width: parent.width
        icon: "paintbrush.fill"
        title: "Appearance"
        subtitle: "Choose how Tanvo looks."
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 20
        AppearanceCard {
            objectName: "systemAppearanceCard"
            title: "System"
            symbol: "circle.lefthalf.filled"
            isSelected: !step.flow.useDarkMode
            onSelected: step.flow.useDarkMode = false
        }
        AppearanceCard {
            objectName: "darkAppearanceCard"
            title: "Dark"
            symbol: "moon.fill"
            isSelected: step.flow.useDarkMode
            onSelected: step.flow.useDarkMode = true
        }
    }
}
