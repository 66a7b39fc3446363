#include "views/shared/ListKeyMoves.h"

#include <Qt>

#include <algorithm>

namespace tanvo::ListKeyMoves {

int targetRow(int key, int current, int rowCount, int pageRows, const std::function<bool(int)>& isSelectable)
{
    // The first selectable row from `from` on in the direction of `step`, or -1.
    const auto nearest = [&](int from, int step) {
        for (int row = from; row >= 0 && row < rowCount; row += step) {
            if (isSelectable(row))
                return row;
        }
        return -1;
    };
    int step = 1;
    int distance = 1;
    switch (key) {
    case Qt::Key_Home: return nearest(0, 1);
    case Qt::Key_End: return nearest(rowCount - 1, -1);
    case Qt::Key_Up: step = -1; break;
    case Qt::Key_Down: break;
    case Qt::Key_PageUp: step = -1; distance = std::max(1, pageRows); break;
    case Qt::Key_PageDown: distance = std::max(1, pageRows); break;
    default: return -1;
    }
    if (current < 0 || current >= rowCount)
        return nearest(0, 1);
    const int goal = std::clamp(current + step * distance, 0, rowCount - 1);
    // Past the ends (a header first or last), the nearest selectable row back toward the start.
    const int row = nearest(goal, step);
    return row >= 0 ? row : nearest(goal, -step);
}

}  // namespace tanvo::ListKeyMoves
