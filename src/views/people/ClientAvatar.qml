import QtQuick
import Tanvo.Views

// A client's avatar: its initials on a rounded square of its colour.
PersonAvatar {
    isRound: false
    shadowFraction: 0.18
}
