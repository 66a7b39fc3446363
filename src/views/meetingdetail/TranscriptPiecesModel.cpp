/*
 * Answers a view's reads from one held list of pieces and replaces that list by difference.
 * setPieces trims what the old and new lists share at both ends, overwrites the rows that overlap
 * in between, then removes or inserts the rest. Row counts change only inside the begin and end
 * calls, as a view's own bookkeeping requires.
 */
#include "views/meetingdetail/TranscriptPiecesModel.h"

#include <algorithm>

namespace tanvo {

TranscriptPiecesModel::TranscriptPiecesModel(QObject* parent) : QAbstractListModel(parent) {}

int TranscriptPiecesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pieces.size());
}

QVariant TranscriptPiecesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TranscriptTurns::ShownPiece& piece = m_pieces.at(index.row());
    switch (role) {
    case rowIdRole: return QString::number(index.row());
    case markdownRole: return piece.text;
    case continuesBlockRole: return piece.continuesBlock;
    default: return {};
    }
}

QHash<int, QByteArray> TranscriptPiecesModel::roleNames() const
{
    return {{rowIdRole, "rowId"}, {markdownRole, "markdown"}, {continuesBlockRole, "continuesBlock"}};
}

void TranscriptPiecesModel::setPieces(QList<TranscriptTurns::ShownPiece> pieces)
{
    const qsizetype shorter = std::min(m_pieces.size(), pieces.size());
    qsizetype start = 0;
    while (start < shorter && m_pieces[start] == pieces[start])
        ++start;
    // The bound keeps a row from counting in both runs: old A, A against new A gives start 1 and
    // fromEnd 0, so just row 1 is removed.
    qsizetype fromEnd = 0;
    while (fromEnd < shorter - start && m_pieces[m_pieces.size() - 1 - fromEnd] == pieces[pieces.size() - 1 - fromEnd])
        ++fromEnd;
    // Rows [start, old end) give way to rows [start, new end); the rows around them stay.
    const qsizetype oldEnd = m_pieces.size() - fromEnd;
    const qsizetype newEnd = pieces.size() - fromEnd;
    // Old A B C D against new A X Y C D gives start 1, oldEnd 2, newEnd 3 and common 2: row 1
    // takes X in place, then Y is inserted as row 2.
    const qsizetype common = std::min(oldEnd, newEnd);
    if (common > start) {
        std::move(pieces.begin() + start, pieces.begin() + common, m_pieces.begin() + start);
        emit dataChanged(index(int(start)), index(int(common - 1)));
    }
    if (oldEnd > common) {
        beginRemoveRows({}, int(common), int(oldEnd - 1));
        m_pieces.remove(common, oldEnd - common);
        endRemoveRows();
    } else if (newEnd > common) {
        beginInsertRows({}, int(common), int(newEnd - 1));
        m_pieces.insert(common, newEnd - common, {});
        std::move(pieces.begin() + common, pieces.begin() + newEnd, m_pieces.begin() + common);
        endInsertRows();
    }
}

}  // namespace tanvo
