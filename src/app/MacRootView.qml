import QtQuick
import Tanvo.App
import Tanvo.Views
import Tanvo.Views.Onboarding

// Onboarding, then the terms, then the main view; each screen fades in and out.
Item {
    id: root
    objectName: "rootView"

    MacRootViewModel {
        id: gate
    }

    Loader {
        id: screenLoader
        objectName: "screenLoader"
        anchors.fill: parent
        sourceComponent: gate.screen === MacRootViewModel.Onboarding ? onboarding
                       : gate.screen === MacRootViewModel.Terms ? terms : mainView
        onLoaded: fadeIn.restart()
        NumberAnimation {
            id: fadeIn
            target: screenLoader.item
            property: "opacity"
            from: 0
            to: 1
            duration: 400
            easing.type: Easing.InOutQuad
        }
    }

    Component {
        id: onboarding
        MacOnboardingView {
            onCompleted: gate.completeOnboarding()
        }
    }
    Component {
        id: terms
        MacTermsAcceptanceView {
            onAccepted: gate.acceptTerms()
            onDeclined: gate.declineTerms()
        }
    }
    Component {
        id: mainView
        MacMainView {}
    }
}
