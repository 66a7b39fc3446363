pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The project's links and indexed documents: opened, chatted with (indexed ones) and removed.
Column {
    id: tab
    required property MacProjectDetailViewModel viewModel
    // The page's Flickable, which scrolls this tab with the rest of the page: only the rows in
    // its view are made, of a project's thousands of documents.
    property Flickable flickable
    readonly property color tint: Theme.fromHex(tab.viewModel.colorHex)
    spacing: 14

    ProjectTabHeader {
        width: tab.width
        title: "Documents & Links"
        addTitle: "Add"
        tint: tab.tint
        onAddClicked: tab.viewModel.sheet = "addDocument"
    }
    ProjectEmptyState {
        objectName: "noDocumentsState"
        width: tab.width
        visible: tab.viewModel.documentRows.count === 0
        symbol: "doc.badge.plus"
        title: "No Documents Yet"
        message: "Add URLs to project assets — specs, design docs, statements of work."
    }
    NestedListView {
        id: documentList
        objectName: "documentList"
        width: tab.width
        spacing: tab.spacing
        flickable: tab.flickable
        model: tab.viewModel.documentRows
        delegate: Rectangle {
            id: documentCard
            required property string documentID
            required property string title
            required property bool isIndexed
            required property string detailText
            required property string notes
            required property string openURL
            required property string openToolTip
            objectName: "documentRow"
            width: documentList.width
            implicitHeight: documentContent.implicitHeight + 24
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(documentCard)
            radius: 10
            color: Theme.cardBackground
            RowLayout {
                id: documentContent
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 12
                Icon {
                    Layout.preferredWidth: 28
                    Layout.alignment: Qt.AlignTop
                    name: documentCard.isIndexed ? "doc.text.magnifyingglass" : "doc.text.fill"
                    color: tab.tint
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 3
                    Row {
                        spacing: 6
                        Text {
                            objectName: "documentTitle"
                            text: documentCard.title
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline + 1
                            font.weight: Font.Medium
                            color: Theme.label
                        }
                        Rectangle {
                            objectName: "indexedBadge"
                            visible: documentCard.isIndexed
                            anchors.verticalCenter: parent.verticalCenter
                            width: badgeText.implicitWidth + 12
                            height: badgeText.implicitHeight + 2
                            radius: height / 2
                            color: Theme.alpha(Theme.teal, 0.18)
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: "Indexed"
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                font.weight: Font.DemiBold
                                color: Theme.teal
                            }
                        }
                    }
                    Text {
                        objectName: "documentDetail"
                        width: parent.width
                        visible: documentCard.detailText.length > 0
                        text: documentCard.detailText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                    Text {
                        width: parent.width
                        visible: documentCard.notes.length > 0
                        text: documentCard.notes
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                }
                AbstractButton {
                    id: chatButton
                    objectName: "documentChatButton"
                    Layout.alignment: Qt.AlignTop
                    visible: documentCard.isIndexed
                    hoverEnabled: true
                    ToolTip.visible: chatButton.hovered && Window.window !== null
                    ToolTip.text: "Chat with this document — ask anything grounded in its indexed pages."
                    onClicked: tab.viewModel.chatWithDocument(documentCard.documentID)
                    contentItem: Icon { name: "bubble.left.and.bubble.right.fill"; color: tab.tint }
                }
                AbstractButton {
                    id: openButton
                    objectName: "documentOpenButton"
                    Layout.alignment: Qt.AlignTop
                    visible: documentCard.openURL.length > 0
                    hoverEnabled: true
                    ToolTip.visible: openButton.hovered && documentCard.openToolTip.length > 0 && Window.window !== null
                    ToolTip.text: documentCard.openToolTip
                    onClicked: tab.viewModel.openDocument(documentCard.documentID)
                    contentItem: Icon { name: "arrow.up.right.square"; color: Theme.secondaryLabel }
                }
                AbstractButton {
                    objectName: "documentDeleteButton"
                    Layout.alignment: Qt.AlignTop
                    onClicked: tab.viewModel.deleteProjectDocument(documentCard.documentID)
                    contentItem: Icon { name: "trash"; color: Theme.secondaryLabel }
                }
            }
        }
    }
}
