import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// The document editor of the project workspace.
ProjectItemEditorSheet {
    kind: "document"
}
