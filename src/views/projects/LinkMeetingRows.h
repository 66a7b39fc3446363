#pragma once

// The rows of the link-meeting sheet: the meetings that are free or the project's, newest first,
// each row with its meeting's title, date, client and whether it is linked. What the sheet keeps
// of a meeting is the little its row shows and searches, read without the meeting's record; the
// date is written only for the rows a view asks for.

#include "views/shared/SearchedRows.h"

#include "platform/DateFormat.h"

#include <QDateTime>
#include <QQmlEngine>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>

namespace tanvo {

class Meeting;

struct LinkMeetingItem {
    QUuid id;
    QString title;
    QString clientName;
    // The start time, or the creation time without one.
    QDateTime date;
    std::optional<QUuid> projectId;
    QString location;
    // Title, summary and participants lower-cased, in the order they are searched.
    std::array<QString, 3> searchTexts;

    // The stored fields an item is made of, in the order `fromValues` takes them.
    static const QStringList& storedFields();
    // From one row of `storedFields()` values, on any thread; or from a record.
    static LinkMeetingItem fromValues(const QVariantList& values);
    static LinkMeetingItem fromMeeting(const Meeting& meeting);

    // Whether the sheet of the project `projectID` lists it: a meeting free or of that project,
    // other than the hidden inbox of stand-alone tasks (`inboxID`, the stored identifier).
    bool isListedFor(const QUuid& projectID, const std::optional<QUuid>& inboxID) const;
    // The lower-cased text is part of the title, the summary or the participants.
    bool matches(const QString& lowercasedText) const;
    bool showsSameAs(const LinkMeetingItem& other) const;
    // Newest first.
    static bool before(const LinkMeetingItem& a, const LinkMeetingItem& b) { return a.date > b.date; }
};

class LinkMeetingRows : public SearchedRows<LinkMeetingItem> {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MeetingIDRole = Qt::UserRole + 1,
        TitleRole,
        DateTextRole,
        ClientNameRole,
        IsLinkedRole,
    };
    explicit LinkMeetingRows(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // The project whose meetings show as linked.
    void setProjectID(const QUuid& id) { m_projectID = id; }

signals:
    void countChanged();
    void isSearchingChanged();

private:
    void searchingChanged() override { emit isSearchingChanged(); }

    QUuid m_projectID;
    DateFormat::Formatter m_dateFormat;
};

}  // namespace tanvo
