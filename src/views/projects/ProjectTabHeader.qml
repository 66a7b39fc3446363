import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// The header of a workspace tab: its title and the add button in the project colour.
ProjectCardHeader {
    id: header
    property string addTitle
    property color tint: Theme.indigo
    signal addClicked()
    ProjectPill {
        objectName: "tabAddButton"
        symbol: "plus.circle.fill"
        title: header.addTitle
        tint: header.tint
        onClicked: header.addClicked()
    }
}
