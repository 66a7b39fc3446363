import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// The decision editor of the project workspace.
ProjectItemEditorSheet {
    kind: "decision"
}
