/*
 * Holds the editor's turns and lets rows be changed in place or the list be replaced. The two
 * invokable setters go through setData, so row checks and change signals live in one place.
 * Replacing the list resets the model, which makes views drop their rows and read them again.
 */
#include "views/meetingdetail/TranscriptTurnsModel.h"

#include "platform/Ids.h"

namespace tanvo {

TranscriptTurnsModel::TranscriptTurnsModel(QObject* parent) : QAbstractListModel(parent) {}

int TranscriptTurnsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_turns.size());
}

QVariant TranscriptTurnsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const EditableTranscriptTurn& turn = m_turns.at(index.row());
    switch (role) {
    case idRole: return uuidText(turn.id);
    case speakerRole: return turn.speaker;
    case textRole: return turn.text;
    default: return {};
    }
}

bool TranscriptTurnsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    EditableTranscriptTurn& turn = m_turns[index.row()];
    QString& field = role == speakerRole ? turn.speaker : turn.text;
    // For another role `field` is bound to the text, so this return must come before the
    // comparison and the write.
    if (role != speakerRole && role != textRole)
        return false;
    const QString text = value.toString();
    // An unchanged value counts as accepted but sends no signal, so a row writing back what it was
    // just given causes no further round of updates.
    if (field == text)
        return true;
    field = text;
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> TranscriptTurnsModel::roleNames() const
{
    return {{idRole, "turnID"}, {speakerRole, "speaker"}, {textRole, "text"}};
}

void TranscriptTurnsModel::setTurns(const QList<EditableTranscriptTurn>& turns)
{
    // Ids take part in the comparison, so turns parsed anew from the same text still reset the
    // model.
    if (turns == m_turns)
        return;
    const bool countDiffers = turns.size() != m_turns.size();
    beginResetModel();
    m_turns = turns;
    endResetModel();
    if (countDiffers)
        emit countChanged();
}

void TranscriptTurnsModel::setSpeaker(int row, const QString& speaker)
{
    // A row out of range gives an invalid index, which setData refuses without a change.
    setData(index(row), speaker, speakerRole);
}

void TranscriptTurnsModel::setText(int row, const QString& text)
{
    setData(index(row), text, textRole);
}

}  // namespace tanvo
