import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// The risk editor of the project workspace.
ProjectItemEditorSheet {
    kind: "risk"
}
