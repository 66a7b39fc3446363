import QtQuick
import Tanvo.Views

// A contact's avatar: its initials on a circle of its colour.
PersonAvatar {
    isRound: true
    shadowFraction: 0.2
}
