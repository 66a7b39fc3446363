pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Smart Prep tab: what the view is for with a refresh, the user's context for the brief, and
// the brief itself (or its loading, error or idle card). The view model loads and saves.
Column {
    id: view
    required property MacMeetingDetailViewModel detail
    // The page's scrolling area, which the brief's lists follow.
    property Flickable flickable
    readonly property MacSmartPrepViewModel prep: prepModel
    spacing: 18

    MacSmartPrepViewModel {
        id: prepModel
        detail: view.detail
    }
    Component.onCompleted: prepModel.appear()
    Component.onDestruction: prepModel.leave()

    // Header.
    SmartPrepCard {
        objectName: "smartPrepHeader"
        width: view.width
        showsHeader: false
        fillOpacity: 0.8
        Item {
            width: parent.width
            implicitHeight: Math.max(48, headerTexts.implicitHeight)
            Rectangle {
                id: badge
                width: 48
                height: 48
                radius: 12
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.alpha(Theme.amber, 0.18) }
                    GradientStop { position: 1; color: Theme.alpha(Theme.rose, 0.12) }
                }
                Icon {
                    anchors.centerIn: parent
                    name: "sparkles"
                    size: Theme.fontTitle2
                    color: Theme.amber
                }
            }
            Column {
                id: headerTexts
                anchors.left: badge.right
                anchors.leftMargin: 14
                anchors.right: refreshButton.left
                anchors.rightMargin: 14
                spacing: 4
                Text {
                    objectName: "smartPrepTitle"
                    text: prepModel.headerTitle
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle3
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: prepModel.headerSubtitle
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.secondaryLabel
                }
            }
            ThemedButton {
                id: refreshButton
                objectName: "smartPrepRefresh"
                anchors.right: parent.right
                enabled: !prepModel.isLoading
                label: prepModel.isLoading ? "Refreshing…" : "Refresh"
                systemImage: prepModel.isLoading ? "" : "arrow.clockwise"
                onClicked: prepModel.reload()
            }
        }
    }

    // The user's context.
    SmartPrepCard {
        objectName: "smartPrepUserContext"
        width: view.width
        showsHeader: false
        Item {
            width: parent.width
            implicitHeight: analyzeButton.implicitHeight
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Icon { name: "text.bubble"; color: Theme.indigo }
                Text {
                    text: "User Context"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
            }
            ThemedButton {
                id: analyzeButton
                objectName: "analyzeWithContext"
                anchors.right: parent.right
                small: true
                enabled: !prepModel.isLoading
                label: "Analyze with Context"
                systemImage: "sparkles"
                onClicked: prepModel.reload()
            }
        }
        CaptionText {
            width: parent.width
            text: "Add goals, risks, background, or what you want the model to pay attention to. Smart Prep uses this along with the meeting transcript when available."
        }
        Rectangle {
            width: parent.width
            implicitHeight: Math.max(90, editor.implicitHeight + 16)
            radius: 10
            color: Theme.alpha(Theme.windowBackground, 0.75)
            border.width: 0.5
            border.color: Theme.alpha(Theme.border, 0.35)
            TextEdit {
                id: editor
                objectName: "userContextEditor"
                x: 8
                y: 8
                width: parent.width - 16
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                selectByMouse: true
                text: prepModel.userContext
                onTextChanged: if (text !== prepModel.userContext) prepModel.userContext = text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                color: Theme.label
            }
            Text {
                objectName: "userContextPlaceholder"
                visible: prepModel.showsContextPlaceholder
                x: 14
                y: 16
                width: parent.width - 28
                wrapMode: Text.Wrap
                enabled: false
                text: "Example: Focus on launch readiness, unresolved ALA rule due date risks, and any follow-ups from the go-live transcript."
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                color: Theme.tertiaryLabel
            }
        }
    }

    Rectangle {
        objectName: "identicalTitleNotice"
        visible: prepModel.showsIdenticalTitleNotice
        width: view.width
        implicitHeight: noticeRow.implicitHeight + 24
        radius: 10
        color: Theme.alpha(Theme.systemBlue, 0.08)
        border.width: 0.5
        border.color: Theme.alpha(Theme.systemBlue, 0.25)
        Row {
            id: noticeRow
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10
            Icon { width: 20; name: "text.magnifyingglass"; size: Theme.fontCallout; color: Theme.systemBlue }
            Column {
                width: parent.width - 30
                spacing: 2
                Text {
                    text: "Matched by identical title"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                CaptionText {
                    width: parent.width
                    text: "This meeting isn't tagged to a project or client yet, so we surfaced past meetings with exactly the same title (likely a recurring series)."
                }
            }
        }
    }

    // Loading, error and idle.
    Rectangle {
        objectName: "smartPrepLoading"
        visible: prepModel.state === "loading"
        width: view.width
        implicitHeight: 56
        radius: 12
        color: Theme.alpha(Theme.cardBackground, 0.6)
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            BusyIndicator { width: 20; height: 20; running: parent.visible }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Reading past meetings, ranking topics, and building your briefing…"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: Theme.secondaryLabel
            }
        }
    }
    Rectangle {
        objectName: "smartPrepError"
        visible: prepModel.state === "error"
        width: view.width
        implicitHeight: errorColumn.implicitHeight + 32
        radius: 12
        color: Theme.alpha(Theme.systemOrange, 0.08)
        border.width: 0.5
        border.color: Theme.alpha(Theme.systemOrange, 0.3)
        Column {
            id: errorColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            Row {
                spacing: 6
                Icon { name: "exclamationmark.triangle.fill"; size: Theme.fontSubheadline; color: Theme.systemOrange }
                Text {
                    text: "Couldn't generate prep"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.Medium
                    color: Theme.systemOrange
                }
            }
            Text {
                objectName: "smartPrepErrorText"
                width: parent.width
                wrapMode: Text.Wrap
                text: prepModel.errorMessage
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCallout
                color: Theme.secondaryLabel
            }
            ThemedButton { small: true; label: "Try again"; onClicked: prepModel.reload() }
        }
    }
    SmartPrepCard {
        objectName: "smartPrepIdle"
        visible: prepModel.state === "idle"
        width: view.width
        showsHeader: false
        fillOpacity: 0.5
        Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "sparkles"; size: 28; color: Theme.amber }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tap Generate to build your prep brief"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            font.weight: Font.Medium
            color: Theme.label
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(460, parent.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Smart Prep finds relevant context from past meetings — by attendee overlap first, then by topic similarity if there's a meaningful title or notes. Empty meetings produce empty prep on purpose."
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
        ThemedButton {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "generatePrep"
            style: "prominent"
            label: "Generate Prep"
            systemImage: "sparkles"
            onClicked: prepModel.reload()
        }
    }

    SmartPrepBrief {
        visible: prepModel.state === "brief"
        width: view.width
        prep: prepModel
        flickable: view.flickable
    }
}
