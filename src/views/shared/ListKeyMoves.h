#pragma once

// Where a list's selection goes for a key: Up and Down to the selectable row before or after the
// selected one, Page Up and Page Down to the selectable row a page of rows away (the first or the
// last one when fewer rows are left), Home and End to the first and the last selectable row. Rows
// that cannot be selected (section headers) are passed over; from one of them (a header that has
// the focus) the keys move as from a row there, Down to the row below it. Without a current row,
// End selects the last row and the other keys the first.

#include <functional>

namespace tanvo::ListKeyMoves {

// The row `key` (a Qt::Key) selects from `current` (-1: none; it may be a header) among `rowCount` rows, `pageRows`
// of which make a page; -1 for a key that moves no selection or a list with no selectable row.
int targetRow(int key, int current, int rowCount, int pageRows, const std::function<bool(int)>& isSelectable);

}  // namespace tanvo::ListKeyMoves
