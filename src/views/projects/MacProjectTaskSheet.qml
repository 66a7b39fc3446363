import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// The task editor of the project workspace.
ProjectItemEditorSheet {
    kind: "task"
}
