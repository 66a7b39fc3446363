import QtQuick
import QtQuick.Layouts
import Tanvo.Views

Rectangle {
    Layout.fillWidth: true
    implicitHeight: Theme.hairline
    color: Theme.divider
}
