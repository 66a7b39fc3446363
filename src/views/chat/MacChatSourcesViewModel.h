#pragma once

// The cited excerpts under an answer: one numbered chip per source, opened and closed by a
// click (several may be open at once), an excerpt card for every open chip in citation order,
// and the meeting of a source opened by a double-click or the card's button (through the app
// notification "macNavigateToMeeting" with "meetingID").

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>

namespace tanvo {

class AppNotificationCenter;

class MacChatSourcesViewModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // As the message list gives them: "id", "index", "meetingId", "meetingTitle", "date", "excerpt".
    Q_PROPERTY(QVariantList sources READ sources WRITE setSources NOTIFY sourcesChanged)
    Q_PROPERTY(int count READ count NOTIFY sourcesChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY sourcesChanged)

public:
    enum Role {
        sourceIdRole = Qt::UserRole + 1,
        chipLabelRole,  // "#3"
        meetingTitleRole,
        meetingIdRole,
        isExpandedRole,
        tooltipRole,
        cardTitleRole,  // "[#2] Weekly sync"
        dateTextRole,   // "Jan 5, 2026"
        excerptRole,
    };

    explicit MacChatSourcesViewModel(QObject* parent = nullptr);
    MacChatSourcesViewModel(AppNotificationCenter& notifications, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList sources() const { return m_sources; }
    void setSources(const QVariantList& sources);
    int count() const { return int(m_sources.size()); }
    QString countText() const { return QString::number(count()); }

    Q_INVOKABLE void toggleSource(int row);
    Q_INVOKABLE void openSourceMeeting(int row);

signals:
    void sourcesChanged();

private:
    AppNotificationCenter& m_notifications;
    QVariantList m_sources;
    QSet<QString> m_expanded;
};

}  // namespace tanvo
