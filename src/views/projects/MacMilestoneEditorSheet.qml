import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// The milestone editor of the project workspace.
ProjectItemEditorSheet {
    kind: "milestone"
}
