pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.People

// One contact's page: the header (avatar, name, favourite star, company, where the contact came
// from, e-mail quick actions), three figures, the fields edited on the record with the
// address-book suggestion under the e-mail address, the meeting history and the actions menu.
Rectangle {
    id: view
    objectName: "contactDetailView"
    required property string contactID
    color: Theme.windowBackground

    MacContactDetailViewModel {
        id: detail
        contactID: view.contactID
    }
    property alias viewModel: detail

    // Off until the header's entrance starts; never set off again.
    property bool headerAppear: false
    Component.onCompleted: {
        detail.start()
        appearTimer.start()
    }
    Timer {
        id: appearTimer
        interval: 50
        onTriggered: view.headerAppear = true
    }

    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.alpha(detail.avatarColor, 0.1) }
        GradientStop { position: 0.5; color: Theme.windowBackground }
    }

    AbstractButton {
        id: actionsButton
        objectName: "contactActionsButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        z: 2
        visible: detail.hasContact
        width: 28
        height: 28
        hoverEnabled: true
        onClicked: actionsMenu.popup(0, actionsButton.height)
        background: Rectangle {
            radius: Theme.radiusSmall
            color: actionsButton.hovered ? Theme.alpha(Theme.label, 0.08) : "transparent"
        }
        contentItem: Icon {
            name: "ellipsis.circle"
            size: 16
            color: Theme.secondaryLabel
        }
        MacMenu {
            id: actionsMenu
            objectName: "contactActionsMenu"
            MenuItem {
                objectName: "applyEmailItem"
                text: qsTr("Apply Email to All Meetings")
                enabled: detail.canApplyEmailToAllMeetings
                onTriggered: detail.applyEmailToAllMeetings()
            }
            MenuItem {
                objectName: "resyncItem"
                text: qsTr("Re-sync from vCard Files")
                enabled: detail.canResync
                onTriggered: detail.resyncFromAppleContacts()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "deleteContactItem"
                text: qsTr("Delete Contact")
                palette.windowText: Theme.systemRed
                onTriggered: detail.deleteContact()
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: page.implicitHeight + 56
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        visible: detail.hasContact
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: page
            width: Math.min(760, scroller.width - 56)
            x: (scroller.width - width) / 2
            y: 28
            spacing: 18

            Row {
                id: header
                width: parent.width
                spacing: 20
                // Clear of the actions button in the corner above it: where the page reaches
                // under the button (a narrow window), the quick actions stand left of it.
                readonly property real actionsInset: Math.max(0, page.x + page.width - (actionsButton.x - 8))
                rightPadding: header.actionsInset
                ContactAvatar {
                    id: avatar
                    size: 88
                    initials: detail.initials
                    tint: detail.avatarColor
                    scale: view.headerAppear ? 1 : 0.7
                    opacity: view.headerAppear ? 1 : 0
                    Behavior on scale { SpringAnimation { spring: 3; damping: 0.3 } }
                    Behavior on opacity { NumberAnimation { duration: 400 } }
                }
                Column {
                    id: headerInfo
                    width: header.width - header.actionsInset - avatar.width - quickActions.width - 40
                    spacing: 6
                    opacity: view.headerAppear ? 1 : 0
                    transform: Translate { y: view.headerAppear ? 0 : 8; Behavior on y { NumberAnimation { duration: 400; easing.type: Easing.OutBack } } }
                    Behavior on opacity { NumberAnimation { duration: 400 } }
                    Row {
                        width: parent.width
                        spacing: 8
                        Text {
                            objectName: "contactName"
                            width: Math.min(implicitWidth, parent.width - 30)
                            text: detail.displayName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: 28
                            font.weight: Font.DemiBold
                            color: Theme.label
                        }
                        AbstractButton {
                            objectName: "contactFavoriteButton"
                            anchors.verticalCenter: parent.verticalCenter
                            hoverEnabled: true
                            ToolTip.visible: hovered && Window.window !== null
                            ToolTip.text: detail.isFavorite ? qsTr("Unfavorite") : qsTr("Favorite")
                            onClicked: detail.toggleFavorite()
                            contentItem: Icon {
                                name: detail.isFavorite ? "star.fill" : "star"
                                size: Theme.fontTitle3
                                color: detail.isFavorite ? Theme.systemYellow : Theme.secondaryLabel
                            }
                            background: null
                        }
                    }
                    Row {
                        visible: detail.company.length > 0
                        spacing: 5
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "building.2"
                            size: Theme.fontSubheadline
                            color: Theme.secondaryLabel
                        }
                        Text {
                            objectName: "contactCompany"
                            text: detail.company
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline
                            color: Theme.secondaryLabel
                        }
                    }
                    Rectangle {
                        objectName: "sourceBadge"
                        implicitWidth: badgeRow.implicitWidth + 16
                        implicitHeight: badgeRow.implicitHeight + 6
                        radius: height / 2
                        color: Theme.alpha(detail.sourceColor, 0.15)
                        Row {
                            id: badgeRow
                            anchors.centerIn: parent
                            spacing: 5
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: detail.sourceSymbol
                                size: 10
                                font.weight: Font.DemiBold
                                color: detail.sourceColor
                            }
                            Text {
                                objectName: "sourceLabel"
                                text: detail.sourceLabel
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                font.weight: Font.DemiBold
                                color: detail.sourceColor
                            }
                        }
                    }
                }
                Column {
                    id: quickActions
                    objectName: "quickActions"
                    spacing: 8
                    opacity: view.headerAppear ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 400 } }
                    ThemedButton {
                        objectName: "emailButton"
                        visible: detail.hasEmail
                        anchors.right: parent.right
                        label: qsTr("Email")
                        systemImage: "envelope.fill"
                        style: "prominent"
                        tint: detail.avatarColor
                        fontSize: Theme.fontSubheadline
                        onClicked: detail.openEmail()
                    }
                    ThemedButton {
                        objectName: "copyButton"
                        visible: detail.hasEmail
                        anchors.right: parent.right
                        label: qsTr("Copy")
                        systemImage: "doc.on.doc"
                        small: true
                        onClicked: detail.copyEmail()
                    }
                }
            }

            Row {
                id: stats
                objectName: "contactStatsRow"
                width: parent.width
                spacing: 12
                opacity: view.headerAppear ? 1 : 0
                transform: Translate { y: view.headerAppear ? 0 : 12; Behavior on y { NumberAnimation { duration: 400; easing.type: Easing.OutBack } } }
                Behavior on opacity { NumberAnimation { duration: 400 } }
                readonly property real tileWidth: (stats.width - 24) / 3
                PeopleStatTile {
                    objectName: "contactMeetingsTile"
                    width: stats.tileWidth
                    isContactStyle: true
                    symbol: "person.3.fill"
                    tint: Theme.sky
                    value: detail.meetingCountText
                    caption: "Meetings"
                }
                PeopleStatTile {
                    objectName: "lastMetTile"
                    width: stats.tileWidth
                    isContactStyle: true
                    symbol: "clock.arrow.circlepath"
                    tint: Theme.violet
                    value: detail.lastMetText
                    caption: "Last Met"
                }
                PeopleStatTile {
                    objectName: "statusTile"
                    width: stats.tileWidth
                    isContactStyle: true
                    symbol: detail.statusSymbol
                    tint: detail.isStatusLinked ? Theme.systemGreen : Theme.systemOrange
                    value: detail.statusText
                    caption: "Status"
                }
            }

            PeopleTitledCard {
                objectName: "contactDetailsCard"
                width: parent.width
                title: "Details"
                icon: "person.text.rectangle"
                Column {
                    width: parent.width
                    spacing: 14
                    PlainFieldRow {
                        objectName: "contactEmailRow"
                        width: parent.width
                        symbolWidth: 22
                        symbolSize: 14
                        upperCaseLabel: true
                        symbol: "envelope"
                        label: "Email"
                        placeholder: "e.g. name@company.com"
                        text: detail.email
                        onEdited: function(text) { detail.email = text }
                        onSubmitted: detail.submitEmail()
                    }
                    Rectangle {
                        objectName: "suggestionCard"
                        visible: detail.showsSuggestion
                        width: parent.width
                        implicitHeight: suggestionRow.implicitHeight + 20
                        radius: 10
                        color: Theme.alpha(Theme.indigo, 0.06)
                        Row {
                            id: suggestionRow
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.margins: 10
                            spacing: 8
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "sparkles"
                                size: Theme.fontCaption
                                color: Theme.indigo
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: suggestionRow.width - useButton.width - 30
                                spacing: 1
                                Text {
                                    text: qsTr("Suggestion from your vCard files")
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    color: Theme.secondaryLabel
                                }
                                Text {
                                    objectName: "suggestionEmail"
                                    width: parent.width
                                    elide: Text.ElideRight
                                    text: detail.suggestionEmail
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    font.weight: Font.Medium
                                    color: Theme.label
                                }
                            }
                            AbstractButton {
                                id: useButton
                                objectName: "useSuggestionButton"
                                anchors.verticalCenter: parent.verticalCenter
                                leftPadding: 10
                                rightPadding: 10
                                topPadding: 4
                                bottomPadding: 4
                                onClicked: detail.applySuggestion()
                                background: Rectangle {
                                    radius: height / 2
                                    color: Theme.alpha(Theme.indigo, 0.18)
                                }
                                contentItem: Text {
                                    text: qsTr("Use This")
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    font.weight: Font.DemiBold
                                    color: Theme.indigo
                                }
                            }
                        }
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.divider }
                    PlainFieldRow {
                        objectName: "contactPhoneRow"
                        width: parent.width
                        symbolWidth: 22
                        symbolSize: 14
                        upperCaseLabel: true
                        symbol: "phone"
                        label: "Phone"
                        placeholder: "e.g. +1 555 010 0100"
                        text: detail.phone
                        onEdited: function(text) { detail.phone = text }
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.divider }
                    PlainFieldRow {
                        objectName: "contactCompanyRow"
                        width: parent.width
                        symbolWidth: 22
                        symbolSize: 14
                        upperCaseLabel: true
                        symbol: "building.2"
                        label: "Company"
                        placeholder: "Company or organisation"
                        text: detail.company
                        onEdited: function(text) { detail.company = text }
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.divider }
                    PlainFieldRow {
                        objectName: "contactNotesRow"
                        width: parent.width
                        symbolWidth: 22
                        symbolSize: 14
                        upperCaseLabel: true
                        symbol: "note.text"
                        label: "Notes"
                        placeholder: "Anything you want to remember"
                        text: detail.notes
                        onEdited: function(text) { detail.notes = text }
                    }
                }
            }

            PeopleTitledCard {
                objectName: "meetingHistoryCard"
                visible: detail.hasMeetings
                width: parent.width
                title: "Meeting History"
                icon: "calendar"
                // Only the rows in the page's view are made: a contact may have met thousands
                // of times.
                NestedListView {
                    objectName: "meetingHistoryList"
                    width: parent.width
                    height: implicitHeight
                    flickable: scroller
                    model: detail.meetings
                    delegate: Column {
                        id: historyRow
                        objectName: "meetingHistoryRow"
                        required property string title
                        required property string dateText
                        required property bool hasTranscript
                        required property bool isLast
                        width: ListView.view.width
                        Row {
                            width: parent.width
                            leftPadding: 4
                            rightPadding: 4
                            topPadding: 8
                            bottomPadding: 8
                            spacing: 12
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 28
                                height: 28
                                radius: 14
                                color: Theme.alpha(detail.avatarColor, 0.15)
                                Icon {
                                    anchors.centerIn: parent
                                    name: "person.3.fill"
                                    size: Theme.fontCaption
                                    color: detail.avatarColor
                                }
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: historyRow.width - 60 - (waveform.visible ? 20 : 0)
                                spacing: 2
                                Text {
                                    objectName: "historyTitle"
                                    width: parent.width
                                    text: historyRow.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontSubheadline
                                    font.weight: Font.Medium
                                    color: Theme.label
                                }
                                Text {
                                    objectName: "historyDate"
                                    text: historyRow.dateText
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    color: Theme.secondaryLabel
                                }
                            }
                            Icon {
                                id: waveform
                                objectName: "transcriptMark"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: historyRow.hasTranscript
                                name: "waveform"
                                size: Theme.fontCaption
                                color: Theme.secondaryLabel
                                HoverHandler { id: waveHover }
                                ToolTip.visible: waveHover.hovered && Window.window !== null
                                ToolTip.text: qsTr("Has transcript")
                            }
                        }
                        Rectangle {
                            objectName: "historyDivider"
                            visible: !historyRow.isLast
                            x: 36
                            width: parent.width - 36
                            height: 1
                            color: Theme.divider
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "copyConfirmation"
        visible: opacity > 0
        opacity: detail.showCopyConfirmation ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutQuad } }
        anchors.horizontalCenter: parent.horizontalCenter
        y: detail.showCopyConfirmation ? 12 : -8
        Behavior on y { NumberAnimation { duration: 250 } }
        z: 3
        implicitWidth: copiedText.implicitWidth + 28
        implicitHeight: copiedText.implicitHeight + 12
        radius: height / 2
        color: Theme.alpha(Theme.cardBackground, 0.95)
        border.width: 0.5
        border.color: Theme.border
        Text {
            id: copiedText
            anchors.centerIn: parent
            text: qsTr("Copied")
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: Theme.label
        }
    }
}
