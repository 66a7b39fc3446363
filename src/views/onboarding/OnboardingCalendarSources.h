#pragma once

// The calendar-source step of the onboarding flow: "All calendars" and one row per calendar of
// the calendar service's store (one per ICS file of the configured sources, in the store's
// order), the row of the chosen source calendar marked, and which of the three bodies the step
// shows. The choice is the calendar service's selectedCalendarID, stored the moment a row is
// tapped; the step keeps nothing of its own.

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

namespace tanvo {

class CalendarService;

class OnboardingCalendarSources : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding flow")
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(int count READ count NOTIFY bodyChanged)

public:
    enum class Body { AccessMissing, NoCalendars, CalendarList };
    Q_ENUM(Body)
    enum Role { IdentifierRole = Qt::UserRole + 1, TitleRole, SubtitleRole, IsSelectedRole };

    explicit OnboardingCalendarSources(CalendarService& calendar, QObject* parent = nullptr);

    Body body() const { return m_body; }
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads the access and the calendars again (each time the step is shown, and whenever the
    // service's access or store changes).
    Q_INVOKABLE void refresh();
    // A tap: the empty identifier is "All calendars".
    Q_INVOKABLE void choose(const QString& identifier);

signals:
    void bodyChanged();

private:
    struct Row {
        QString identifier;  // empty: all calendars
        QString title;
        QString subtitle;
    };
    bool isSelected(const Row& row) const;

    QPointer<CalendarService> m_calendar;
    QList<Row> m_rows;
    Body m_body = Body::AccessMissing;
};

}  // namespace tanvo
