import QtQuick
import Tanvo.Views

// The Contacts page's detail pane while no contact is selected.
PeopleLanding {
    objectName: "contactsLanding"
    property int total: 0
    property int withEmails: 0
    heroSymbol: "person.crop.rectangle.stack.fill"
    heroSymbolSize: 64
    firstColor: Theme.pink
    secondColor: Theme.violet
    title: qsTr("Your Contacts, One Source of Truth")
    subtitle: qsTr("Emails saved here auto-fill across every meeting — past and future.")
    firstSymbol: "person.2.fill"
    firstFigure: total
    firstLabel: "Contacts"
    secondSymbol: "envelope.fill"
    secondFigure: withEmails
    secondLabel: "With email"
    buttonTitle: qsTr("Add Contact")
}
