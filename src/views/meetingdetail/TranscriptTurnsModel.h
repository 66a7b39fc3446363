#pragma once

#include "views/meetingdetail/TranscriptTurns.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace tanvo {

// The turns of the open transcript editor, one row per turn. Rows change their speaker and text
// in place (the editor rows write into them); the whole list is replaced only when the editor
// opens or closes.
class TranscriptTurnsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting detail's view model owns its turns")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { idRole = Qt::UserRole + 1, speakerRole, textRole };

    explicit TranscriptTurnsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_turns.size()); }

    const QList<EditableTranscriptTurn>& turns() const { return m_turns; }
    void setTurns(const QList<EditableTranscriptTurn>& turns);

    Q_INVOKABLE void setSpeaker(int row, const QString& speaker);
    Q_INVOKABLE void setText(int row, const QString& text);

signals:
    void countChanged();

private:
    QList<EditableTranscriptTurn> m_turns;
};

}  // namespace tanvo
