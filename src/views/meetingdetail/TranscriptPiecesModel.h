#pragma once

// The stored transcript as the Transcript tab shows it, one row per piece
// (`TranscriptTurns::shownPieces`): "rowId" (the row's position), "markdown" (the piece's light
// Markdown) and "continuesBlock". A new text changes only the rows between the pieces it shares
// with the old one at its start and at its end: a speaker named or a turn edited in a
// transcript of 50,000 turns changes a few rows, not every one. Main thread only.

#include "views/meetingdetail/TranscriptTurns.h"

#include <QAbstractListModel>

namespace tanvo {

class TranscriptPiecesModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { rowIdRole = Qt::UserRole + 1, markdownRole, continuesBlockRole };

    explicit TranscriptPiecesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setPieces(QList<TranscriptTurns::ShownPiece> pieces);

private:
    QList<TranscriptTurns::ShownPiece> m_pieces;
};

}  // namespace tanvo
