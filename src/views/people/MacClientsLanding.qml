import QtQuick
import Tanvo.Views

// The Clients page's detail pane while no client is selected.
PeopleLanding {
    objectName: "clientsLanding"
    property int total: 0
    property int withMeetings: 0
    heroSymbol: "briefcase.fill"
    heroSymbolSize: 56
    firstColor: Theme.emerald
    secondColor: "#3B82F6"
    title: qsTr("Organise Meetings by Client")
    subtitle: qsTr("Tag meetings with a client to filter your timeline by who and when.")
    firstSymbol: "briefcase.fill"
    firstFigure: total
    firstLabel: "Clients"
    secondSymbol: "calendar.badge.checkmark"
    secondFigure: withMeetings
    secondLabel: "Active"
    buttonTitle: qsTr("Add Client")
}
