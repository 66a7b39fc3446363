pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Onboarding

// The terms of service before the main window: the header, the scrollable terms with a short
// summary and an end line, and the agreement footer. `accepted` fires after the acceptance
// record was written; `declined` when the user declines and the application should quit.
Item {
    id: screen
    objectName: "termsView"
    property alias viewModel: viewModel
    signal accepted()
    signal declined()

    implicitWidth: 800
    implicitHeight: 600

    MacTermsAcceptanceViewModel {
        id: viewModel
        onAccepted: screen.accepted()
        onDeclined: screen.declined()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.backdrop
    }
    MeshGradientBackground {
        anchors.fill: parent
        running: screen.visible
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.margins: 40

        Column {
            id: header
            width: parent.width
            spacing: 8
            Row {
                spacing: 10
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.alpha(Theme.white, 0.4)
                }
                OnboardingLabel {
                    text: "LEGAL · TERMS"
                    opacityLevel: 0.55
                    font.family: "monospace"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.2
                }
            }
            OnboardingLabel {
                objectName: "termsTitle"
                text: "Terms of Service"
                font.pixelSize: 32
                font.weight: Font.Bold
            }
            OnboardingLabel {
                width: parent.width
                text: "Please read and accept these terms before continuing. By installing, opening, or using Tanvo you agree to be bound by them."
                opacityLevel: 0.65
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Item {
                width: parent.width
                height: revision.height + 4
                OnboardingLabel {
                    id: revision
                    objectName: "revisionLine"
                    y: 4
                    text: viewModel.revisionLine
                    opacityLevel: 0.45
                    font.family: "monospace"
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }
        }
        Rectangle {
            id: topDivider
            anchors.top: header.bottom
            anchors.topMargin: 18
            width: parent.width
            height: 1
            color: Theme.alpha(Theme.white, 0.08)
        }

        Rectangle {
            anchors.top: topDivider.bottom
            anchors.bottom: bottomDivider.top
            width: parent.width
            radius: 12
            color: Theme.alpha(Theme.white, 0.03)
            clip: true

            Flickable {
                id: pane
                objectName: "readingPane"
                anchors.fill: parent
                contentWidth: width
                contentHeight: documentColumn.height + 48
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

                Column {
                    id: documentColumn
                    x: 4
                    y: 24
                    width: pane.width - 8 - 10
                    spacing: 28

                    Rectangle {
                        objectName: "summaryCard"
                        x: 20
                        width: parent.width - 40
                        height: summary.height + 32
                        radius: 10
                        color: Theme.alpha(Theme.white, 0.05)
                        border.width: 1
                        border.color: Theme.alpha(Theme.amber, 0.4)
                        Column {
                            id: summary
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 8
                            OnboardingLabel {
                                text: "TL;DR"
                                color: Theme.amber
                                font.family: "monospace"
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                font.letterSpacing: 1.2
                            }
                            OnboardingLabel {
                                width: parent.width
                                text: "Tanvo is provided as-is. We don't warranty anything, we aren't liable for anything, and you use the software at your own risk. If that's not acceptable, don't install it."
                                opacityLevel: 0.85
                                font.pixelSize: 14
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    Repeater {
                        model: viewModel.sections
                        TermsSectionView {
                            required property var modelData
                            objectName: "termsSection"
                            x: 20
                            width: documentColumn.width - 40
                            number: modelData.number
                            title: modelData.title
                            blocks: modelData.blocks
                        }
                    }
                    Item {
                        width: parent.width
                        height: endText.height + 12
                        OnboardingLabel {
                            id: endText
                            objectName: "endOfTerms"
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            text: "— end of Terms —"
                            opacityLevel: 0.35
                            font.family: "monospace"
                            font.pixelSize: 11
                            font.weight: Font.Medium
                        }
                    }
                }
            }
        }

        Rectangle {
            id: bottomDivider
            anchors.bottom: footer.top
            anchors.bottomMargin: 18
            width: parent.width
            height: 1
            color: Theme.alpha(Theme.white, 0.08)
        }
        TermsAgreementFooter {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            terms: viewModel
        }
    }
}
