pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The project's team: every contact, each made a member or the lead with one tap, and a new
// person added by name. Every change is saved at once; Done closes.
ProjectSheetScaffold {
    id: sheet
    objectName: "teamSheet"
    property string projectID
    signal closed()

    MacProjectTeamSheetViewModel {
        id: team
        projectID: sheet.projectID
    }
    property alias viewModel: team
    implicitWidth: 540
    implicitHeight: 600
    contentSpacing: 4
    title: team.title
    subtitle: "Select members and a lead. Anyone added here gets pinned in assignee pickers."
    symbol: "person.2.fill"
    accent: Theme.fromHex(team.accentHex)
    onCancelled: sheet.closed()

    header: [
        Column {
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            bottomPadding: 12
            spacing: 10
            MacColumnSearchField {
                objectName: "teamSearchField"
                width: parent.width - 32
                placeholder: "Search contacts…"
                text: team.searchText
                onTextChanged: team.searchText = text
            }
            Rectangle {
                width: parent.width - 32
                implicitHeight: addRow.implicitHeight + 12
                radius: 8
                color: Theme.alpha(sheet.accent, 0.10)
                RowLayout {
                    id: addRow
                    x: 10
                    y: 6
                    width: parent.width - 20
                    spacing: 6
                    Icon { name: "person.crop.circle.badge.plus"; color: sheet.accent }
                    TextField {
                        id: newNameField
                        objectName: "newPersonField"
                        Layout.fillWidth: true
                        placeholderText: "Add new person by name…"
                        placeholderTextColor: Theme.tertiaryLabel
                        color: Theme.label
                        background: null
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        text: team.newName
                        onTextEdited: team.newName = text
                        // Return adds the typed name here, and is Done everywhere else.
                        Keys.onReturnPressed: team.addNewPerson()
                        Keys.onEnterPressed: team.addNewPerson()
                    }
                    ThemedButton {
                        objectName: "addPersonButton"
                        label: "Add"
                        small: true
                        enabled: team.canAdd
                        onClicked: team.addNewPerson()
                    }
                }
            }
        }
    ]

    Text {
        objectName: "noContactsText"
        visible: !team.isLoading && team.rows.count === 0
        topPadding: 30
        text: "No matching contacts. Add one above to get started."
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.secondaryLabel
    }
    // Only the rows in the sheet's view are made: the store may hold thousands of contacts.
    NestedListView {
        id: contactList
        objectName: "teamContactList"
        width: sheet.width - 40
        spacing: 4
        flickable: sheet.flickable
        model: team.rows
        delegate: Rectangle {
            id: contactRow
            required property string contactID
            required property string name
            required property string email
            required property string initials
            required property bool isMember
            required property bool isLead
            objectName: "teamContactRow"
            width: contactList.width
            implicitHeight: contactContent.implicitHeight + 20
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(contactRow)
            radius: 10
            color: contactRow.isMember ? Theme.alpha(sheet.accent, 0.08) : Theme.cardBackground
            RowLayout {
                id: contactContent
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 10
                InitialsAvatar {
                    initials: contactRow.initials
                    tint: sheet.accent
                    size: 32
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 1
                    Row {
                        spacing: 6
                        Text {
                            text: contactRow.name
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline + 1
                            font.weight: Font.Medium
                            color: Theme.label
                        }
                        Rectangle {
                            objectName: "leadBadge"
                            visible: contactRow.isLead
                            anchors.verticalCenter: parent.verticalCenter
                            width: leadText.implicitWidth + 12
                            height: leadText.implicitHeight + 2
                            radius: height / 2
                            color: Theme.alpha(sheet.accent, 0.2)
                            Text {
                                id: leadText
                                anchors.centerIn: parent
                                text: "Lead"
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                font.weight: Font.Bold
                                color: sheet.accent
                            }
                        }
                    }
                    Text {
                        visible: contactRow.email.length > 0
                        text: contactRow.email
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                }
                AbstractButton {
                    id: leadButton
                    objectName: "leadButton"
                    visible: contactRow.isMember
                    hoverEnabled: true
                    ToolTip.visible: leadButton.hovered && Window.window !== null
                    ToolTip.text: contactRow.isLead ? "Remove lead designation" : "Make project lead"
                    onClicked: team.toggleLead(contactRow.contactID)
                    contentItem: Icon {
                        name: contactRow.isLead ? "star.slash" : "star"
                        color: contactRow.isLead ? Theme.systemOrange : Theme.secondaryLabel
                    }
                }
                AbstractButton {
                    id: memberButton
                    objectName: "memberButton"
                    hoverEnabled: true
                    ToolTip.visible: memberButton.hovered && Window.window !== null
                    ToolTip.text: contactRow.isMember ? "Remove from team" : "Add to team"
                    onClicked: team.toggleMembership(contactRow.contactID)
                    contentItem: Icon {
                        name: contactRow.isMember ? "checkmark.circle.fill" : "plus.circle"
                        size: Theme.fontTitle3 + 2
                        color: contactRow.isMember ? sheet.accent : Theme.secondaryLabel
                    }
                }
            }
        }
    }

    footer: [
        Text {
            objectName: "memberCountText"
            text: team.memberCountText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        },
        Item { Layout.fillWidth: true },
        ThemedButton {
            objectName: "teamDoneButton"
            label: "Done"
            style: "prominent"
            tint: sheet.accent
            isDefault: true
            onClicked: sheet.closed()
        }
    ]
}
