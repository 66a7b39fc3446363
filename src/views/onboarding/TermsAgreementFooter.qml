import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Onboarding

// The bottom of the terms screen: the agreement card (a click anywhere ticks or unticks it),
// the link to the latest terms, "Decline & Quit" and "I Agree & Continue", which stays dimmed
// and takes no click until the box is ticked. Tab reaches each in turn (the last once the box
// is ticked), and Space, Return and Enter work them as a click does.
Column {
    id: footer
    required property MacTermsAcceptanceViewModel terms
    spacing: 14

    AbstractButton {
        id: agreement
        objectName: "agreementCheckbox"
        width: parent.width
        padding: 14
        onClicked: footer.terms.toggleAgreement()
        background: Rectangle {
            radius: 10
            color: Theme.alpha(Theme.white, 0.05)
            border.width: 1
            border.color: Theme.alpha(Theme.white, footer.terms.hasAgreed ? 0.4 : 0.12)
            Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        }
        contentItem: Item {
            implicitHeight: agreementTexts.implicitHeight
            Icon {
                id: tick
                objectName: "agreementTick"
                name: footer.terms.checkboxSymbol
                size: 18
                color: Theme.alpha(Theme.white, footer.terms.hasAgreed ? 1.0 : 0.5)
            }
            Column {
                id: agreementTexts
                x: tick.width + 12
                width: parent.width - x
                spacing: 2
                OnboardingLabel {
                    width: parent.width
                    text: "I have read and agree to the Tanvo Terms of Service."
                    opacityLevel: 0.9
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                }
                OnboardingLabel {
                    width: parent.width
                    text: "Acceptance will be recorded with your local user account so we don't ask again unless we make a material change."
                    opacityLevel: 0.5
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    Item {
        width: parent.width
        height: Math.max(link.height, accept.height)

        OnboardingTextButton {
            id: link
            objectName: "termsLink"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "arrow.up.forward.app"
            title: footer.terms.linkText
            opacityLevel: 0.55
            fontSize: 12
            fontWeight: Font.Medium
            onClicked: footer.terms.openTermsPage()
        }
        OnboardingTextButton {
            objectName: "declineButton"
            anchors.right: accept.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            title: "Decline & Quit"
            opacityLevel: 0.7
            fontSize: 13
            fontWeight: Font.Medium
            horizontalPadding: 18
            verticalPadding: 10
            onClicked: footer.terms.decline()
        }
        AbstractButton {
            id: accept
            objectName: "acceptButton"
            readonly property string helpText: footer.terms.acceptHelpText
            // Not `enabled`: a disabled item gets no hover, and the hint must show while dimmed.
            // Until then Tab passes it by and a click does nothing.
            readonly property bool isActionEnabled: footer.terms.hasAgreed
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 22
            rightPadding: 22
            topPadding: 10
            bottomPadding: 10
            focusPolicy: isActionEnabled ? Qt.StrongFocus : Qt.NoFocus
            hoverEnabled: true
            onClicked: if (isActionEnabled) footer.terms.acceptTerms()
            ToolTip.visible: accept.hovered && Window.window !== null
            ToolTip.text: helpText
            ToolTip.delay: 500
            background: Rectangle {
                radius: height / 2
                color: Theme.alpha(Theme.white, footer.terms.hasAgreed ? 1.0 : 0.35)
            }
            contentItem: Text {
                id: acceptLabel
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "I Agree & Continue"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.black
            }
            HoverHandler { cursorShape: accept.isActionEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
        }
    }
}
