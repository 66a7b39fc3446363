#pragma once

// The calendar-meeting choice: the header texts for the call's application and one row per
// candidate meeting (its title, or "Untitled Meeting", and its time range), in the order given.
// The answers come back as signals; the owner closes the panel.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tanvo {

class Meeting;

class MacCalendarMeetingChoiceViewModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY appNameChanged)
    Q_PROPERTY(QString headline READ headline CONSTANT)
    Q_PROPERTY(QString caption READ caption NOTIFY appNameChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { meetingIDRole = Qt::UserRole + 1, titleTextRole, timeRangeTextRole };

    explicit MacCalendarMeetingChoiceViewModel(QObject* parent = nullptr);
    ~MacCalendarMeetingChoiceViewModel() override;

    QString appName() const { return m_appName; }
    void setAppName(const QString& name);
    static QString headline() { return QStringLiteral("Which calendar meeting should Tanvo record?"); }
    QString caption() const;
    int count() const { return int(m_meetings.size()); }
    void setMeetings(const QList<std::shared_ptr<Meeting>>& meetings);

    // The start (`startTime`, else `createdAt`) and, when the meeting has an end, " - " and the
    // end, each in the locale's short time style and the local time zone.
    static QString timeRangeText(const Meeting& meeting);
    static QString titleText(const Meeting& meeting);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void createNew() { emit createNewRequested(); }
    Q_INVOKABLE void cancel() { emit cancelRequested(); }

signals:
    void appNameChanged();
    void countChanged();
    void chooseRequested(const QUuid& meetingID);
    void createNewRequested();
    void cancelRequested();

private:
    QString m_appName;
    QList<std::shared_ptr<Meeting>> m_meetings;
};

}  // namespace tanvo
