// The Meetings section's view model over a real store: the empty and no-match states, the
// collapsed "Upcoming" section, live row updates from saves, selection, the actions on meetings,
// the app commands and their auto-start follow-ups, the persisted sort, the client and custom
// range filters, the calendar refresh against ICS files and the live recording state.
#include "MeetingListFixture.h"
#include "support/FullThreadPool.h"

#include "analysis/MeetingService.h"
#include "audio/MacAudioCaptureService.h"
#include "models/Client.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Ids.h"
#include "platform/WorkerPool.h"
#include "store/ActionItemsInbox.h"
#include "store/BackgroundRead.h"
#include "views/meetings/MacMeetingListViewModel.h"
#include "views/meetings/MeetingListRecords.h"

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

using namespace tanvo;
using test::waitUntil;

namespace {

using Rows = MacMeetingListRows;

using ListFixture = test::MeetingListFixture;

// What the rows model shows: "#Title(count)" for a header (with "+" when expanded), the title
// for a meeting row.
QStringList shown(const MacMeetingListRows& rows)
{
    QStringList list;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QModelIndex index = rows.index(i);
        if (rows.data(index, Rows::KindRole).toString() == u"header")
            list.append(u'#' + rows.data(index, Rows::SectionTitleRole).toString() + u'(' + rows.data(index, Rows::CountRole).toString()
                        + u')' + (rows.data(index, Rows::IsExpandedRole).toBool() ? QStringLiteral("+") : QString()));
        else
            list.append(rows.data(index, Rows::TitleRole).toString());
    }
    return list;
}

QVariant roleOf(MacMeetingListRows& rows, const QUuid& id, int role)
{
    const int row = rows.rowOfMeeting(id);
    return row < 0 ? QVariant() : rows.data(rows.index(row), role);
}

struct PostRecorder {
    struct Post {
        QString name;
        QVariantMap userInfo;
        qint64 atMs;
    };
    QList<Post> posts;
    QElapsedTimer clock;
    QMetaObject::Connection connection;
    explicit PostRecorder(const QString& name)
    {
        clock.start();
        connection = QObject::connect(&AppNotificationCenter::shared(), &AppNotificationCenter::posted,
                                      [this, name](const QString& posted, const QVariantMap& userInfo) {
                                          if (posted == name)
                                              posts.append({posted, userInfo, clock.elapsed()});
                                      });
    }
    ~PostRecorder() { QObject::disconnect(connection); }
};

// The titles of the meeting rows, in order.
QStringList meetingTitles(const MacMeetingListRows& rows)
{
    QStringList list;
    for (int i = 0; i < rows.rowCount(); ++i) {
        if (rows.data(rows.index(i), Rows::KindRole).toString() != u"header")
            list.append(rows.data(rows.index(i), Rows::TitleRole).toString());
    }
    return list;
}

QStringList badgeLabels(MacMeetingListRows& rows, const QString& title)
{
    QStringList labels;
    for (int i = 0; i < rows.rowCount(); ++i) {
        if (rows.data(rows.index(i), Rows::TitleRole).toString() != title)
            continue;
        for (const QVariant& badge : rows.data(rows.index(i), Rows::BadgesRole).toList())
            labels.append(badge.toMap().value(QStringLiteral("label")).toString());
    }
    return labels;
}

// Four meetings whose only match for a search lies in their texts (or title), newest first,
// then `fillers` older ones with a plain transcript every second one; saved in one go, so that
// a store of more than BackgroundRead::minimumRecords is read and searched on workers. With
// `longTranscript`, one more of a transcript that makes the store BackgroundRead::largeStoreBytes
// (also searched on workers, however few the meetings).
struct SearchFixture : ListFixture {
    explicit SearchFixture(int fillers, bool longTranscript = false)
    {
        if (longTranscript) {
            QString turns;
            while (turns.size() < BackgroundRead::largeStoreBytes)
                turns += QStringLiteral("**You:** nothing to see in this turn\n\n");
            add(QStringLiteral("Workshop"), 5, turns, {});
        }
        add(QStringLiteral("Budget review"), 1, QStringLiteral("**You:** hello"), {});
        add(QStringLiteral("Summer"), 2, QStringLiteral("**Remote:** the ÉTÉ BUDGET numbers"), {});
        add(QStringLiteral("Plan"), 3, {}, QStringLiteral("The Straße plan"));
        add(QStringLiteral("Plain"), 4, QStringLiteral("**You:** ete without accents"), {});
        for (int i = 0; i < fillers; ++i)
            add(QStringLiteral("Sync %1").arg(i), 10 + i, i % 2 ? QStringLiteral("**You:** nothing here") : QString(), {});
        context().save();
    }
    void add(const QString& title, int minutesBack, const QString& transcript, const QString& summary)
    {
        const QDateTime start = Dates::now().addSecs(-60LL * minutesBack);
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, start.addSecs(600), MeetingStatus::completed, {}, {}, {});
        meeting->setTranscript(transcript);
        meeting->setSummary(summary);
        context().insert(meeting);
    }
};

void post(const char* name, const QVariantMap& userInfo = {})
{
    AppNotificationCenter::shared().post(QString::fromLatin1(name), userInfo);
}

}  // namespace

TEST(MeetingListViewModel, EmptyStoreInboxOnlyAndTheCollapsedUpcomingSection)
{
    ListFixture fixture;
    {
        MacMeetingListViewModel model;
        EXPECT_EQ(model.listState(), QStringLiteral("empty"));
        EXPECT_EQ(model.meetingCount(), 0);
    }
    // The hidden inbox of stand-alone tasks is no meeting: not in the title's count, and a store
    // holding only the inbox is an empty list.
    ActionItemsInbox::fetchOrCreateActionItemsInboxMeeting(fixture.context());
    {
        MacMeetingListViewModel model;
        EXPECT_EQ(model.listState(), QStringLiteral("empty"));
        EXPECT_EQ(model.meetingCount(), 0);
    }
    const QDateTime now = Dates::now();
    fixture.add(QStringLiteral("Next week"), now.addDays(7));
    fixture.add(QStringLiteral("Tomorrow"), now.addDays(1));
    fixture.add(QStringLiteral("Just now"), std::nullopt);
    MacMeetingListViewModel model;
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.listState(), QStringLiteral("sections"));
    EXPECT_EQ(model.meetingCount(), 3) << "the three meetings, not the inbox";
    EXPECT_EQ(shown(*model.rows()), (QStringList{"#Upcoming(2)", "#Today(1)+", "Just now"}));

    QSignalSpy resets(model.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model.rows(), &QAbstractItemModel::rowsInserted);
    model.toggleSection(QStringLiteral("Upcoming"));
    EXPECT_EQ(shown(*model.rows()), (QStringList{"#Upcoming(2)+", "Next week", "Tomorrow", "#Today(1)+", "Just now"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    model.toggleSection(QStringLiteral("Upcoming"));
    EXPECT_EQ(shown(*model.rows()), (QStringList{"#Upcoming(2)", "#Today(1)+", "Just now"}));

    // Every filter out: no matches, not the empty state.
    model.setSearchText(QStringLiteral("zebra"));
    EXPECT_EQ(model.listState(), QStringLiteral("noMatches"));
    EXPECT_EQ(model.rows()->rowCount(), 0);
}

TEST(MeetingListViewModel, SavesUpdateJustTheirRows)
{
    ListFixture fixture;
    const QDateTime now = Dates::now();
    auto first = fixture.add(QStringLiteral("First"), now.addSecs(-3600));
    fixture.add(QStringLiteral("Second"), now.addSecs(-7200));
    MacMeetingListViewModel model;
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(model.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(model.rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy count(&model, &MacMeetingListViewModel::meetingsChanged);

    first->setTitle(QStringLiteral("First, renamed"));
    first->setTranscript(QStringLiteral("**You:** hello"));
    fixture.context().save();
    EXPECT_EQ(shown(*model.rows()), (QStringList{"#Today(2)+", "First, renamed", "Second"}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(roleOf(*model.rows(), first->id(), Rows::BadgesRole).toList().value(0).toMap().value("label").toString(),
              QStringLiteral("Transcript"));
    // A later start moves the row, a new meeting joins, a deleted one leaves: no reset.
    first->setStartTime(now.addDays(-3));
    fixture.context().save();
    fixture.add(QStringLiteral("Third"), now.addSecs(-60));
    fixture.context().remove(fixture.stored(first->id()));
    fixture.context().save();
    EXPECT_EQ(shown(*model.rows()), (QStringList{"#Today(2)+", "Third", "Second"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(count.count(), 3);
    EXPECT_EQ(model.meetingCount(), 2);

    // The search finds the transcript of a meeting changed after the list was made.
    auto second = fixture.context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("Second"))).front();
    second->setSummary(QStringLiteral("Budget for Q3"));
    fixture.context().save();
    model.setSearchText(QStringLiteral("BUDGET"));
    EXPECT_EQ(shown(*model.rows()), (QStringList{"#Today(1)+", "Second"}));
}

TEST(MeetingListViewModel, ASearchTypedAtOnceFindsWhatTheTranscriptsSay)
{
    ListFixture fixture;
    for (int i = 0; i < 200; ++i)
        fixture.add(QStringLiteral("Sync %1").arg(i), Dates::now().addSecs(-60 * i), [i](Meeting& m) {
            m.setTranscript(i == 150 ? QStringLiteral("**Remote:** the Straße project") : QStringLiteral("**You:** nothing here"));
        });
    MacMeetingListViewModel model;
    // The searched texts are still being folded behind the first screen (or the store, its
    // write-ahead log grown by the saves one by one, still read on a worker).
    model.setSearchText(QStringLiteral("STRASSE"));
    ASSERT_TRUE(waitUntil([&] { return !model.rows()->entries().isEmpty(); }));
    EXPECT_EQ(shown(*model.rows()), (QStringList{"#Today(1)+", "Sync 150"}));
    model.setSearchText(QString());
    EXPECT_EQ(model.rows()->rowCount(), 201);
}

TEST(MeetingListViewModel, QuickRecordingDuplicateFavouriteAndDelete)
{
    ListFixture fixture;
    Dates::setNowForTesting(QDateTime(QDate(2025, 6, 3), QTime(14, 5), QTimeZone::utc()));
    auto source = fixture.add(QStringLiteral("Planning"), QDateTime(QDate(2025, 5, 2), QTime(9, 0), QTimeZone::utc()),
                              [](Meeting& meeting) {
                                  meeting.setTranscript(QStringLiteral("**You:** ship it"));
                                  meeting.setSummary(QStringLiteral("Ship on Friday."));
                                  meeting.setNotes(QStringLiteral("Private notes"));
                                  meeting.setIsFavorite(true);
                                  meeting.setTagsString(QStringLiteral("release"));
                              });
    MacMeetingListViewModel model;
    PostRecorder autoStarts(QString::fromLatin1(AppNotificationCenter::macAutoStartCaptureForMeeting));

    EXPECT_EQ(MacMeetingListViewModel::quickRecordingTitle(Dates::now(), QStringLiteral("en-US")),
              QStringLiteral("Meeting \u2014 Tue, Jun 3 \u2022 2:05 PM"));
    model.quickRecord();
    // The meeting is stored at once; it is selected on the next turn, before the request to
    // record goes out.
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_FALSE(model.hasSelection());
    EXPECT_TRUE(autoStarts.posts.isEmpty());
    bool selectedBeforeTheRequest = false;
    const QMetaObject::Connection watch =
        QObject::connect(&AppNotificationCenter::shared(), &AppNotificationCenter::posted, [&](const QString& name) {
            if (name == QLatin1String(AppNotificationCenter::macAutoStartCaptureForMeeting))
                selectedBeforeTheRequest = model.hasSelection();
        });
    ASSERT_TRUE(waitUntil([&] { return model.hasSelection(); }));
    const QUuid recorded = *uuidFromText(model.selectedMeetingID());
    const auto meeting = fixture.stored(recorded);
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->title(), QStringLiteral("Meeting \u2014 Tue, Jun 3 \u2022 2:05 PM"));
    // The analysis takes such a title for the application's own, in any locale, and replaces it.
    for (const char* locale : {"en-US", "de-DE", "fr-FR", "ja-JP"}) {
        const QString title = MacMeetingListViewModel::quickRecordingTitle(Dates::now(), QString::fromLatin1(locale));
        EXPECT_TRUE(MeetingService::isDefaultTitle(title)) << locale << ": " << title.toStdString();
    }
    EXPECT_EQ(meeting->statusRaw(), QStringLiteral("scheduled"));
    EXPECT_FALSE(meeting->startTime());
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_EQ(model.selectedMeetingTitle(), meeting->title());
    ASSERT_TRUE(waitUntil([&] { return autoStarts.posts.size() == 1; }));
    QObject::disconnect(watch);
    EXPECT_TRUE(selectedBeforeTheRequest);
    EXPECT_EQ(autoStarts.posts[0].userInfo.value("meetingID").toString(), uuidText(recorded));
    EXPECT_EQ(autoStarts.posts[0].userInfo.size(), 1);
    EXPECT_EQ(roleOf(*model.rows(), recorded, Rows::IsSelectedRole).toBool(), true);

    // Two quick recordings in one minute share their title.
    model.quickRecord();
    ASSERT_TRUE(waitUntil([&] { return autoStarts.posts.size() == 2; }));
    EXPECT_NE(*uuidFromText(model.selectedMeetingID()), recorded);
    EXPECT_EQ(fixture.stored(*uuidFromText(model.selectedMeetingID()))->title(), meeting->title());
    model.selectMeeting(uuidText(recorded));

    model.duplicateMeeting(uuidText(source->id()));
    const auto copies = fixture.context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("Planning (Copy)")));
    ASSERT_EQ(copies.size(), 1);
    const auto copy = copies.front();
    EXPECT_EQ(copy->transcript(), source->transcript());
    EXPECT_EQ(copy->summary(), source->summary());
    EXPECT_TRUE(copy->notes().isEmpty());
    EXPECT_FALSE(copy->isFavorite());
    EXPECT_TRUE(copy->tagsString().isEmpty());
    EXPECT_FALSE(copy->startTime());
    EXPECT_EQ(model.selectedMeetingID(), uuidText(recorded));
    QStringList today;
    for (const auto& section : model.sections())
        if (section.group == MeetingDateGroup::today)
            for (const auto& item : section.meetings)
                today.append(item->title);
    EXPECT_TRUE(today.contains(QStringLiteral("Planning (Copy)")));
    model.duplicateMeeting(uuidText(copy->id()));
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("Planning (Copy) (Copy)"))), 1);

    // The favourite flag changes without touching the update time, so "Recently updated" keeps
    // its order.
    const QDateTime updated = fixture.stored(source->id())->updatedAt();
    model.toggleFavorite(uuidText(source->id()));
    EXPECT_FALSE(fixture.stored(source->id())->isFavorite());
    EXPECT_EQ(fixture.stored(source->id())->updatedAt(), updated);
    EXPECT_EQ(roleOf(*model.rows(), source->id(), Rows::FavoriteActionTitleRole).toString(), QStringLiteral("Favorite"));

    // The question asked before deleting names the meeting, and its recording when it has one.
    EXPECT_EQ(model.deleteConfirmationMessage(uuidText(copy->id())),
              QStringLiteral("“Planning (Copy)” will be deleted. This can’t be undone."));
    fixture.stored(source->id())->attachAudio(QByteArray("m4a"), 60, QStringLiteral("m4a"));
    EXPECT_EQ(model.deleteConfirmationMessage(uuidText(source->id())),
              QStringLiteral("“Planning” and its recording will be deleted. This can’t be undone."));
    EXPECT_TRUE(model.deleteConfirmationMessage(uuidText(QUuid::createUuid())).isEmpty());

    // Deleting another meeting keeps the selection; deleting the selected one clears it.
    model.deleteMeeting(uuidText(copy->id()));
    EXPECT_FALSE(fixture.stored(copy->id()));
    EXPECT_EQ(model.selectedMeetingID(), uuidText(recorded));
    QSignalSpy selection(&model, &MacMeetingListViewModel::selectionChanged);
    model.deleteMeeting(uuidText(recorded));
    EXPECT_FALSE(model.hasSelection());
    EXPECT_EQ(selection.count(), 1);
}

TEST(MeetingListViewModel, DeletingACalendarImportRemembersItAsDismissed)
{
    ListFixture fixture;
    auto imported = fixture.add(QStringLiteral("Standup"), Dates::now().addSecs(3600), [](Meeting& meeting) {
        meeting.setIsCalendarImport(true);
        meeting.setCalendarSyncKey(QStringLiteral("event-1"));
    });
    auto own = fixture.add(QStringLiteral("Own"), Dates::now());
    MacMeetingListViewModel model;
    model.deleteMeeting(uuidText(own->id()));
    EXPECT_TRUE(fixture.defaults.stringListValue(CalendarService::dismissedCalendarImportsKey()).isEmpty());
    model.deleteMeeting(uuidText(imported->id()));
    EXPECT_TRUE(fixture.defaults.stringListValue(CalendarService::dismissedCalendarImportsKey()).contains(QStringLiteral("sync:event-1")));
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(), 0);
}

TEST(MeetingListViewModel, AppCommandsOpenSelectAndAskToRecord)
{
    ListFixture fixture;
    auto hidden = fixture.add(QStringLiteral("Hidden by the search"), Dates::now());
    PostRecorder autoStarts(QString::fromLatin1(AppNotificationCenter::macAutoStartCaptureForMeeting));

    struct Case {
        const char* name;
        QVariantMap userInfo;
        bool selects;
    };
    const QString lower = uuidText(hidden->id()).toLower();
    const Case cases[] = {
        {"no user info", {}, false},
        {"not text", {{"meetingID", 42}}, false},
        {"not a UUID", {{"meetingID", "M1"}}, false},
        {"unknown meeting", {{"meetingID", uuidText(QUuid::createUuid())}, {"autoStartRecording", true}}, false},
        {"auto start not a boolean", {{"meetingID", lower}, {"autoStartRecording", "yes"}}, true},
        {"auto start false", {{"meetingID", lower}, {"autoStartRecording", false}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MacMeetingListViewModel fresh;
        post(AppNotificationCenter::macOpenMeetingByID, c.userInfo);
        EXPECT_EQ(fresh.selectedMeetingID(), c.selects ? uuidText(hidden->id()) : QString());
    }
    MacMeetingListViewModel model;
    model.setSearchText(QStringLiteral("nothing like it"));
    post(AppNotificationCenter::macOpenMeetingByID, {{"meetingID", lower}});
    EXPECT_EQ(model.selectedMeetingID(), uuidText(hidden->id()));
    // Selected although the list does not show it.
    EXPECT_EQ(model.rows()->rowOfMeeting(hidden->id()), -1);
    EXPECT_TRUE(autoStarts.posts.isEmpty());

    // Only this request asks to record: the earlier ones would have arrived first.
    post(AppNotificationCenter::macOpenMeetingByID, {{"meetingID", lower}, {"autoStartRecording", true}});
    ASSERT_TRUE(waitUntil([&] { return !autoStarts.posts.isEmpty(); }));
    EXPECT_EQ(autoStarts.posts.size(), 1);
    EXPECT_GE(autoStarts.posts[0].atMs, 95);
    // The identifier text goes on as it came.
    EXPECT_EQ(autoStarts.posts[0].userInfo.value("meetingID").toString(), lower);

    post(AppNotificationCenter::macNewMeeting);
    EXPECT_TRUE(model.showTemplatePicker());
    post(AppNotificationCenter::macPerformQuickRecording);
    EXPECT_FALSE(model.showTemplatePicker());
    EXPECT_TRUE(waitUntil([&] { return model.selectedMeetingID() != uuidText(hidden->id()); }));
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(), 2);
}

TEST(MeetingListViewModel, SortIsStoredAndFiltersClearTogether)
{
    ListFixture fixture;
    fixture.defaults.setValue(QStringLiteral("macMeetingListSortOption"), QStringLiteral("By mood"));
    const QUuid acmeID = [&] {
        auto acme = Client::create(QStringLiteral("Acme"), QString(), QString(), QString());
        auto zeta = Client::create(QString(), QStringLiteral("zeta@example.com"), QString(), QString());
        fixture.context().insert(zeta);
        fixture.context().insert(acme);
        fixture.context().save();
        return acme->id();
    }();
    MacMeetingListViewModel model;
    EXPECT_EQ(model.sortLabel(), QStringLiteral("Newest first"));
    EXPECT_FALSE(model.isSortActive());
    EXPECT_FALSE(model.hasActiveFilters());
    EXPECT_TRUE(model.sortOptions().value(0).toMap().value("isSelected").toBool());

    model.setSortOptionRaw(QStringLiteral("Title Z-A"));
    EXPECT_EQ(fixture.defaults.stringValue(QStringLiteral("macMeetingListSortOption")), QStringLiteral("Title Z-A"));
    EXPECT_TRUE(model.hasActiveFilters());
    {
        MacMeetingListViewModel again;
        EXPECT_EQ(again.sortLabel(), QStringLiteral("Title Z-A"));
    }

    // Clients by name; an empty name shows the e-mail.
    const QVariantList clients = model.clientOptions();
    ASSERT_EQ(clients.size(), 2);
    EXPECT_EQ(clients[0].toMap().value("name").toString(), QStringLiteral("zeta@example.com"));
    EXPECT_EQ(clients[1].toMap().value("name").toString(), QStringLiteral("Acme"));
    model.setClientFilterText(uuidText(acmeID));
    EXPECT_EQ(model.clientChipLabel(), QStringLiteral("Acme"));
    EXPECT_TRUE(model.clientOptions()[1].toMap().value("isSelected").toBool());
    // A deleted client: "All clients" on an active chip, nothing checked.
    fixture.context().remove(fixture.context().fetch<Client>(FetchDescriptor().whereEqual(QStringLiteral("id"), acmeID)).front());
    fixture.context().save();
    EXPECT_EQ(model.clientChipLabel(), QStringLiteral("All clients"));
    EXPECT_TRUE(model.isClientFilterActive());
    EXPECT_FALSE(model.isAllClientsSelected());

    model.setSearchText(QStringLiteral("kept"));
    model.chooseDateRange(QStringLiteral("Last 7 days"));
    EXPECT_FALSE(model.showCustomRangePopover());
    model.clearFilters();
    EXPECT_FALSE(model.hasActiveFilters());
    EXPECT_EQ(model.searchText(), QStringLiteral("kept"));
    EXPECT_EQ(model.dateRangeLabel(), QStringLiteral("All time"));
    EXPECT_EQ(fixture.defaults.stringValue(QStringLiteral("macMeetingListSortOption")), QStringLiteral("Newest first"));
}

namespace {

// Whether each section's rows are in the order of titles shown to people (case-insensitive,
// digit runs by value), ascending or descending, with every meeting under one of them.
testing::AssertionResult titlesSortedInEachSection(const MacMeetingListRows& rows, bool ascending, qsizetype meetings)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    QString previous;
    qsizetype listed = 0;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QModelIndex index = rows.index(i);
        if (rows.data(index, Rows::KindRole).toString() == u"header") {
            previous.clear();
            continue;
        }
        const QString title = rows.data(index, Rows::TitleRole).toString();
        if (!previous.isEmpty()) {
            const int order = collator.compare(previous, title);
            if (ascending ? order > 0 : order < 0)
                return testing::AssertionFailure() << "row " << i << ": " << title.toStdString() << " after "
                                                   << previous.toStdString();
        }
        previous = title;
        ++listed;
    }
    if (listed != meetings)
        return testing::AssertionFailure() << listed << " meetings listed of " << meetings;
    return testing::AssertionSuccess();
}

}  // namespace

// Thousands of meetings sorted anew: the rows show the new order once it is in, and a meeting
// saved while it is worked out stays listed, at its place: the order worked out without it is
// not shown over it.
TEST(MeetingListViewModel, ANewSortOfALargeListShowsEveryMeetingInOrder)
{
    const int fillers = int(MacMeetingListViewModel::minimumItemsDerivedOnWorker);
    SearchFixture fixture(fillers);
    const qsizetype stored = fillers + 4;
    MacMeetingListViewModel model;
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return model.listState() == u"sections"; }));
    // "Upcoming" starts collapsed; nothing here lies ahead.
    model.setSortOptionRaw(QStringLiteral("Title A-Z"));
    EXPECT_TRUE(waitUntil([&] { return bool(titlesSortedInEachSection(*model.rows(), true, stored)); }));
    EXPECT_TRUE(titlesSortedInEachSection(*model.rows(), true, stored));

    std::optional<test::HeldThreadPool> held(std::in_place);
    model.setSortOptionRaw(QStringLiteral("Title Z-A"));
    fixture.add(QStringLiteral("Aardvark"), 5, {}, {});
    fixture.context().save();
    held.reset();
    WorkerPool::waitForDone();
    // The worker's result reaches the rows in a later turn of the event loop.
    EXPECT_TRUE(waitUntil([&] {
        return bool(titlesSortedInEachSection(*model.rows(), false, stored + 1))
            && meetingTitles(*model.rows()).contains(QStringLiteral("Aardvark"));
    }, 20000));
    EXPECT_TRUE(titlesSortedInEachSection(*model.rows(), false, stored + 1));
    EXPECT_TRUE(meetingTitles(*model.rows()).contains(QStringLiteral("Aardvark")));
}

TEST(MeetingListViewModel, CustomRangeLabelAndBounds)
{
    ListFixture fixture;
    MacMeetingListViewModel model;
    EXPECT_EQ(MacMeetingListViewModel::dateRangeLabel(DateRangeFilter::custom, QDateTime(QDate(2025, 1, 5), QTime(10, 0), QTimeZone::utc()),
                                                      QDateTime(QDate(2025, 2, 4), QTime(10, 0), QTimeZone::utc()), QStringLiteral("en-US")),
              QStringLiteral("1/5/25 \u2013 2/4/25"));
    QSignalSpy popover(&model, &MacMeetingListViewModel::showCustomRangePopoverChanged);
    model.chooseDateRange(QStringLiteral("Custom\u2026"));
    EXPECT_TRUE(model.showCustomRangePopover());
    // Choosing it again opens the popover again.
    model.chooseDateRange(QStringLiteral("Custom\u2026"));
    EXPECT_EQ(popover.count(), 2);
    EXPECT_TRUE(model.isDateRangeActive());

    model.setCustomRangeStart(QDateTime(QDate(2025, 3, 10), QTime(9, 0), QTimeZone::utc()));
    model.setCustomRangeEndDay(QDate(2025, 3, 1));
    EXPECT_EQ(model.customRangeEnd(), model.customRangeStart());
    EXPECT_FALSE(model.isSelectableEndDay(QDate(2025, 3, 9)));
    EXPECT_TRUE(model.isSelectableEndDay(QDate(2025, 3, 10)));
    // "From" may pass "To".
    model.setCustomRangeStartDay(QDate(2025, 4, 1));
    EXPECT_EQ(model.customRangeStart().date(), QDate(2025, 4, 1));
    EXPECT_EQ(model.customRangeStart().time(), QTime(9, 0));
    EXPECT_EQ(model.dateRangeLabel(), QStringLiteral("4/1/25 \u2013 3/10/25"));
}

TEST(MeetingListViewModel, CalendarRefreshReportsWhatChangedForAFewSeconds)
{
    ListFixture fixture;
    MacMeetingListViewModel model;
    model.setFeedbackDurationForTesting(300);
    // No calendar source: access is missing and cannot be granted.
    model.startCalendarRefresh();
    ASSERT_TRUE(waitUntil([&] { return !model.isRefreshingCalendar(); }));
    EXPECT_EQ(model.refreshFeedbackText(), QStringLiteral("Calendar access denied"));
    EXPECT_EQ(model.refreshFeedbackSymbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(model.refreshFeedbackColor(), QStringLiteral("#FF9500"));
    ASSERT_TRUE(waitUntil([&] { return !model.hasRefreshFeedback(); }));

    fixture.defaults.setValue(CalendarStore::sourcesKey(), QStringList{fixture.calendars});
    const QDateTime start = test::todayAt(15, 0, 1);
    fixture.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                          test::vevent(QStringLiteral("a"), QStringLiteral("Design review"), start, start.addSecs(1800))
                              + test::vevent(QStringLiteral("b"), QStringLiteral("Retro"), start.addSecs(7200), start.addSecs(9000)));
    QSignalSpy refreshing(&model, &MacMeetingListViewModel::isRefreshingCalendarChanged);
    model.startCalendarRefresh();
    ASSERT_TRUE(waitUntil([&] { return !model.isRefreshingCalendar(); }));
    EXPECT_EQ(refreshing.count(), 2);
    EXPECT_EQ(model.refreshFeedbackText(), QStringLiteral("2 added"));
    EXPECT_EQ(model.refreshFeedbackColor(), QStringLiteral("#10B981"));
    EXPECT_EQ(model.meetingCount(), 2);
    model.startCalendarRefresh();
    ASSERT_TRUE(waitUntil([&] { return !model.isRefreshingCalendar(); }));
    EXPECT_EQ(model.refreshFeedbackText(), QStringLiteral("Up to date"));
    EXPECT_EQ(model.refreshFeedbackColor(), QString());

    using Feedback = MacMeetingListViewModel::CalendarRefreshFeedback;
    EXPECT_EQ(Feedback::countsText(2, 0, 1), QStringLiteral("2 added \u00B7 1 removed"));
    EXPECT_EQ(Feedback::countsText(0, 5, 0), QStringLiteral("5 updated"));
    EXPECT_EQ(Feedback::countsText(0, 0, 0), QStringLiteral("Synced"));
}

TEST(MeetingListViewModel, RowsFollowTheRecordingState)
{
    ListFixture fixture;
    auto meeting = fixture.add(QStringLiteral("Weekly"), Dates::now(), [](Meeting& m) { m.setStatusRaw(QStringLiteral("cancelled")); });
    auto other = fixture.add(QStringLiteral("Other"), Dates::now().addSecs(-60));
    MacMeetingListViewModel model;
    QSignalSpy changed(model.rows(), &QAbstractItemModel::dataChanged);
    auto& capture = MacAudioCaptureService::shared();
    EXPECT_EQ(roleOf(*model.rows(), meeting->id(), Rows::AccentRole).toString(), QStringLiteral("#EF4444"));
    capture.setActiveMeetingID(meeting->id());
    capture.setIsFinalizingTranscription(true);
    EXPECT_EQ(roleOf(*model.rows(), meeting->id(), Rows::LiveStateRole).toInt(), 2);
    EXPECT_EQ(roleOf(*model.rows(), meeting->id(), Rows::AccentRole).toString(), QStringLiteral("#5856D6"));
    EXPECT_EQ(roleOf(*model.rows(), other->id(), Rows::LiveStateRole).toInt(), 0);
    EXPECT_GE(changed.count(), 1);
    capture.setIsFinalizingTranscription(false);
    capture.setActiveMeetingID(std::nullopt);
    EXPECT_EQ(roleOf(*model.rows(), meeting->id(), Rows::LiveStateRole).toInt(), 0);
}

TEST(MeetingListViewModel, TheSearchFindsWhatOnlyTheTranscriptsAndSummariesSay)
{
    // The same rule over a small store, searched at once, and over a large one, searched on a
    // worker: letter case does not count (full folding, "ß" is "ss"), accents do.
    struct Query {
        const char* text;
        QStringList found;
    };
    const Query queries[] = {
        {"été", {"Summer"}},
        {"ÉTÉ budget", {"Summer"}},
        {"STRASSE", {"Plan"}},
        {"budget", {"Budget review", "Summer"}},
        {"ete", {"Plain"}},
        {"zanzibar", {}},
    };
    struct Store {
        int fillers;
        bool longTranscript;
        bool onWorker;
    };
    for (const Store store : {Store{10, false, false}, Store{int(BackgroundRead::minimumRecords) + 20, false, true},
                              Store{10, true, true}}) {
        SCOPED_TRACE(testing::Message() << store.fillers << (store.longTranscript ? " and a long transcript" : ""));
        const int fillers = store.fillers + (store.longTranscript ? 1 : 0);
        SearchFixture fixture(store.fillers, store.longTranscript);
        MacMeetingListViewModel model;
        ASSERT_TRUE(waitUntil([&] { return model.listState() != u"loading"; }));
        // The list reads whether a meeting has a transcript or summary, not the texts.
        EXPECT_EQ(badgeLabels(*model.rows(), QStringLiteral("Plan")), (QStringList{"Summary"}));
        EXPECT_EQ(badgeLabels(*model.rows(), QStringLiteral("Summer")), (QStringList{"Transcript"}));
        EXPECT_EQ(badgeLabels(*model.rows(), QStringLiteral("Sync 0")), QStringList());
        for (const Query& query : queries) {
            SCOPED_TRACE(query.text);
            model.setSearchText(QString::fromUtf8(query.text));
            EXPECT_EQ(model.isSearching(), store.onWorker);
            ASSERT_TRUE(waitUntil([&] { return !model.isSearching(); }));
            EXPECT_EQ(meetingTitles(*model.rows()), query.found);
            EXPECT_EQ(model.listState(), query.found.isEmpty() ? QStringLiteral("noMatches") : QStringLiteral("sections"));
        }
        model.setSearchText(QStringLiteral("NOTHING here"));
        ASSERT_TRUE(waitUntil([&] { return !model.isSearching(); }));
        EXPECT_EQ(meetingTitles(*model.rows()).size(), fillers / 2);
        model.setSearchText(QString());
        EXPECT_EQ(meetingTitles(*model.rows()).size(), fillers + 4);
    }
}

TEST(MeetingListViewModel, AMeetingOpenedWhileALargeStoreIsStillReadOpensOnceItIsIn)
{
    // A notification opens the list and asks for a meeting at once, as a reminder clicked right
    // after start does: the records of a large store are still being read on a worker.
    SearchFixture fixture(int(BackgroundRead::minimumRecords) + 20);
    const auto plan = fixture.context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("Plan")));
    ASSERT_EQ(plan.size(), 1);
    MacMeetingListViewModel model;
    ASSERT_EQ(model.listState(), QStringLiteral("loading"));
    post(AppNotificationCenter::macOpenMeetingByID, {{"meetingID", uuidText(plan.front()->id())}});
    ASSERT_TRUE(waitUntil([&] { return model.listState() != u"loading"; }));
    EXPECT_TRUE(waitUntil([&] { return model.selectedMeetingID() == uuidText(plan.front()->id()); }));
    EXPECT_EQ(model.selectedMeetingTitle(), QStringLiteral("Plan"));

    // An unknown meeting asked for meanwhile is not opened later.
    MacMeetingListViewModel again;
    post(AppNotificationCenter::macOpenMeetingByID, {{"meetingID", uuidText(QUuid::createUuid())}});
    ASSERT_TRUE(waitUntil([&] { return again.listState() != u"loading"; }));
    EXPECT_EQ(again.selectedMeetingID(), QString());
}

// A large store's first read is let go of, not waited for, when the list goes or reads again
// while it runs (leaving the section right after opening it waited for the read of every
// meeting): the dropped read's items never arrive, and a read asked for again shows every
// meeting once with the saves made meanwhile.
TEST(MeetingListViewModel, AFirstReadStillRunningIsLetGoOfWhenTheListGoesOrReadsAgain)
{
    SearchFixture fixture(int(BackgroundRead::minimumRecords) + 20);
    const int everyMeeting = int(BackgroundRead::minimumRecords) + 24;
    for (int time = 0; time < 3; ++time) {
        auto records = std::make_unique<MeetingListRecords>(fixture.context());
        ASSERT_TRUE(records->isLoading());
        records.reset();
    }
    MeetingListRecords records(fixture.context());
    QSignalSpy changes(&records, &MeetingListRecords::itemsChanged);
    ASSERT_TRUE(records.isLoading());
    records.reload();
    ASSERT_TRUE(records.isLoading());
    fixture.add(QStringLiteral("Saved meanwhile"), 0, {}, {});
    fixture.context().save();
    ASSERT_TRUE(waitUntil([&] { return !records.isLoading() && records.items().size() == everyMeeting + 1; }, 20000))
        << records.items().size();
    EXPECT_TRUE(std::any_of(records.items().begin(), records.items().end(),
                            [](const MeetingListItemPointer& item) { return item->title == u"Saved meanwhile"; }));
    // The reads dropped finish on their own and leave the items as they are.
    WorkerPool::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(records.items().size(), everyMeeting + 1);
    QSet<QUuid> ids;
    for (const MeetingListItemPointer& item : records.items())
        ids.insert(item->id);
    EXPECT_EQ(ids.size(), everyMeeting + 1);
}

// A save made once the worker's read is done but before its items are taken in (a loaded machine
// leaves that moment long) waits for them, instead of being applied to the empty list and then
// overwritten by a read that did not see it.
TEST(MeetingListViewModel, ASaveBetweenTheReadsEndAndItsItemsIsKept)
{
    SearchFixture fixture(int(BackgroundRead::minimumRecords) + 20);
    const int everyMeeting = int(BackgroundRead::minimumRecords) + 24;
    MeetingListRecords records(fixture.context());
    ASSERT_TRUE(records.isLoading());
    // The read ends; its items wait in this thread's queue.
    WorkerPool::waitForDone();
    EXPECT_TRUE(records.isLoading());
    fixture.add(QStringLiteral("Saved after the read"), 0, {}, {});
    fixture.context().save();
    ASSERT_TRUE(waitUntil([&] { return !records.isLoading(); }));
    EXPECT_EQ(records.items().size(), everyMeeting + 1);
    EXPECT_TRUE(std::any_of(records.items().begin(), records.items().end(),
                            [](const MeetingListItemPointer& item) { return item->title == u"Saved after the read"; }));
}

TEST(MeetingListViewModel, ALargeStoreShowsTheLatestSearchOnlyWithTheSavesMadeMeanwhile)
{
    SearchFixture fixture(int(BackgroundRead::minimumRecords) + 20);
    MacMeetingListViewModel model;
    ASSERT_TRUE(waitUntil([&] { return model.listState() != u"loading"; }));
    const int everyMeeting = int(BackgroundRead::minimumRecords) + 24;
    // What the rows showed of a search (not the whole list).
    QList<QStringList> states;
    const auto record = [&] {
        if (const QStringList shown = meetingTitles(*model.rows()); shown.size() < everyMeeting)
            states.append(shown);
    };
    QObject::connect(model.rows(), &QAbstractItemModel::modelReset, record);
    QObject::connect(model.rows(), &QAbstractItemModel::rowsInserted, record);
    QObject::connect(model.rows(), &QAbstractItemModel::rowsRemoved, record);

    // Typed on: the search for "b" is still running when "bu" and then "st" come. While the
    // search runs, a meeting gains a match in its transcript and one loses its own.
    model.setSearchText(QStringLiteral("b"));
    model.setSearchText(QStringLiteral("bu"));
    model.setSearchText(QStringLiteral("st"));
    EXPECT_EQ(meetingTitles(*model.rows()).size(), everyMeeting) << "the rows wait for the search";
    auto gained = fixture.context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("Sync 3")));
    auto lost = fixture.context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("Plan")));
    ASSERT_EQ(gained.size(), 1);
    ASSERT_EQ(lost.size(), 1);
    gained.front()->setTranscript(QStringLiteral("**You:** a STRAIGHT answer"));
    lost.front()->setSummary(QStringLiteral("Moved on"));
    fixture.context().save();
    ASSERT_TRUE(waitUntil([&] { return !model.isSearching(); }));
    EXPECT_EQ(model.searchText(), QStringLiteral("st"));
    EXPECT_EQ(meetingTitles(*model.rows()), (QStringList{"Sync 3"}));
    EXPECT_EQ(states, (QList<QStringList>{{"Sync 3"}})) << "a result of an earlier search showed";

    // Saves after the search are judged as they come.
    lost.front()->setSummary(QStringLiteral("Back to the street"));
    fixture.context().save();
    EXPECT_EQ(meetingTitles(*model.rows()), (QStringList{"Plan", "Sync 3"}));
}

// One save of many meetings at once (a rebuild, an import): renamed ones stay in place, ones whose
// creation time changed move, new ones join and deleted ones leave: the list comes out as a fresh
// read of the store gives it.
TEST(MeetingListViewModel, OneSaveOfManyMeetingsLeavesTheListAsAFreshReadGivesIt)
{
    SearchFixture fixture(30);
    MeetingListRecords records(fixture.context());
    ASSERT_FALSE(records.isLoading());
    const auto meetings = fixture.context().fetch<Meeting>();
    ASSERT_GE(meetings.size(), 30);
    const QDateTime now = Dates::now();
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        const auto& meeting = meetings[i];
        if (i % 3 == 0)
            meeting->setTitle(meeting->title() + QStringLiteral(" (renamed)"));
        if (i % 5 == 1)
            meeting->setCreatedAt(now.addSecs(-7 * i));
        if (i % 7 == 2)
            fixture.context().remove(meeting);
    }
    // Equal creation times: ties keep the order of the store.
    for (int i = 0; i < 4; ++i)
        fixture.add(QStringLiteral("New %1").arg(i), 0, {}, {});
    fixture.context().fetch<Meeting>().value(0)->setCreatedAt(now.addSecs(-3));
    fixture.context().save();

    MeetingListRecords fresh(fixture.context());
    ASSERT_FALSE(fresh.isLoading());
    const auto describe = [](const MeetingListRecords& list) {
        QStringList rows;
        for (const MeetingListItemPointer& item : list.items())
            rows.append(item->title + u'@' + QString::number(item->createdAt.toMSecsSinceEpoch()));
        return rows;
    };
    EXPECT_EQ(describe(records), describe(fresh));
}

// Saves made while a large store is read are taken in once the read is in, each meeting as it
// became last: one added and then deleted is gone, one renamed twice shows its last title.
TEST(MeetingListViewModel, SavesMadeWhileALargeStoreIsReadAreTakenInAsTheirLastState)
{
    SearchFixture fixture(int(BackgroundRead::minimumRecords) + 20);
    MeetingListRecords records(fixture.context());
    ASSERT_TRUE(records.isLoading());
    // The read ends; its items wait in this thread's queue while the saves come.
    WorkerPool::waitForDone();
    ASSERT_TRUE(records.isLoading());
    auto renamed = fixture.context().fetch<Meeting>().value(5);
    ASSERT_TRUE(renamed);
    renamed->setTitle(QStringLiteral("Renamed once"));
    fixture.add(QStringLiteral("Added, then deleted"), 0, {}, {});
    fixture.add(QStringLiteral("Added and kept"), 0, {}, {});
    fixture.context().save();
    renamed->setTitle(QStringLiteral("Renamed twice"));
    for (const auto& meeting : fixture.context().fetch<Meeting>()) {
        if (meeting->title() == u"Added, then deleted")
            fixture.context().remove(meeting);
    }
    fixture.context().save();
    QSignalSpy changes(&records, &MeetingListRecords::itemsChanged);
    ASSERT_TRUE(waitUntil([&] { return !records.isLoading(); }));
    EXPECT_EQ(changes.count(), 2) << "the read's items, then the saves taken in as one";

    MeetingListRecords fresh(fixture.context());
    ASSERT_TRUE(waitUntil([&] { return !fresh.isLoading(); }));
    const auto titles = [](const MeetingListRecords& list) {
        QStringList shown;
        for (const MeetingListItemPointer& item : list.items())
            shown.append(item->title);
        return shown;
    };
    EXPECT_EQ(titles(records), titles(fresh));
    EXPECT_TRUE(titles(records).contains(QStringLiteral("Renamed twice")));
    EXPECT_TRUE(titles(records).contains(QStringLiteral("Added and kept")));
    EXPECT_FALSE(titles(records).contains(QStringLiteral("Added, then deleted")));
}

// Quiet saves (work saving in slices) are taken in together: when they are announced, or a
// moment after the first of them. A save announced at once is taken in at once.
TEST(MeetingListViewModel, QuietSavesAreTakenInTogetherWhenAnnouncedOrAMomentLater)
{
    SearchFixture fixture(6);
    MeetingListRecords records(fixture.context());
    ASSERT_FALSE(records.isLoading());
    QSignalSpy changes(&records, &MeetingListRecords::itemsChanged);
    const auto titleOf = [&](const QUuid& id) { return records.item(id) ? records.item(id)->title : QString(); };
    const auto meetings = fixture.context().fetch<Meeting>();
    ASSERT_GE(meetings.size(), 4);

    meetings[0]->setTitle(QStringLiteral("Quiet one"));
    fixture.context().save(DataContext::Announcement::later);
    fixture.context().remove(meetings[1]);
    fixture.context().save(DataContext::Announcement::later);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_NE(titleOf(meetings[0]->id()), u"Quiet one");
    fixture.context().announceSavedChanges();
    ASSERT_EQ(changes.count(), 1) << "both saves taken in as one";
    EXPECT_EQ(titleOf(meetings[0]->id()), u"Quiet one");
    EXPECT_EQ(changes.at(0).at(0).value<QList<QUuid>>(), QList<QUuid>{meetings[1]->id()});

    // Never announced: taken in all the same.
    meetings[2]->setTitle(QStringLiteral("Quiet two"));
    fixture.context().save(DataContext::Announcement::later);
    ASSERT_TRUE(waitUntil([&] { return changes.count() == 2; }));
    EXPECT_EQ(titleOf(meetings[2]->id()), u"Quiet two");

    meetings[3]->setTitle(QStringLiteral("Announced"));
    fixture.context().save();
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(titleOf(meetings[3]->id()), u"Announced");

    MeetingListRecords fresh(fixture.context());
    ASSERT_EQ(fresh.items().size(), records.items().size());
    for (qsizetype i = 0; i < fresh.items().size(); ++i)
        EXPECT_TRUE(fresh.items()[i]->showsSameAs(*records.items()[i])) << i;
}

// A save of meetings whose transcripts were never read (addresses filled into thousands of
// them) leaves the transcripts unread and the list's transcript badges as they were; one whose
// transcript was emptied loses its badge.
// The tasks badge counts a meeting's list once, as it is read or saved, and follows every change
// of the list: each edit below shows the count a fresh read of the store gives.
TEST(MeetingListViewModel, TheTasksBadgeFollowsEachSavedListAsAFreshReadCountsIt)
{
    ListFixture fixture;
    const ActionItem first = ActionItem::make(QStringLiteral("Send the deck"));
    auto meeting = fixture.add(QStringLiteral("Planning"), Dates::now().addSecs(-3600), [&](Meeting& m) {
        m.setActionItems({first, ActionItem::make(QStringLiteral("Book the room")), ActionItem::make(QStringLiteral("Call Ana"))});
    });
    MacMeetingListViewModel model;
    EXPECT_EQ(badgeLabels(*model.rows(), QStringLiteral("Planning")), QStringList{"3 tasks"});
    struct Edit {
        const char* name;
        std::function<void()> apply;
        QStringList badges;
    };
    const Edit edits[] = {
        {"an item completed", [&] { meeting->toggleActionItemCompletion(first.id); }, {"3 tasks"}},
        {"the participants changed", [&] { meeting->setParticipantsString(QStringLiteral("Ana, Bo")); }, {"3 tasks"}},
        {"an item added", [&] { meeting->addActionItem(ActionItem::make(QStringLiteral("Print the agenda"))); }, {"4 tasks"}},
        {"an item dismissed", [&] { meeting->dismissActionItem(first.id); }, {"3 tasks"}},
        {"a list that cannot be read", [&] { meeting->setActionItemsJSON(QStringLiteral("[{oops")); }, {}},
        {"one item again",
         [&] {
             meeting->setActionItemsJSON(QStringLiteral("[]"));
             meeting->addActionItem(first);
         },
         {"1 task"}},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply();
        fixture.context().save();
        EXPECT_EQ(badgeLabels(*model.rows(), QStringLiteral("Planning")), edit.badges);
        MacMeetingListViewModel fresh;
        EXPECT_EQ(badgeLabels(*fresh.rows(), QStringLiteral("Planning")), edit.badges);
    }
}

// An edit of a long list whose text is still to be made is counted from the edited list.
TEST(MeetingListViewModel, AnEditedBacklogIsCountedFromItsListBeforeItsTextIsMade)
{
    QList<ActionItem> items;
    for (qsizetype i = 0; i <= Meeting::actionItemsEncodedLaterAbove; ++i)
        items.append(ActionItem::make(QStringLiteral("Task %1").arg(i)));
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Backlog"), std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
    meeting->setActionItems(items);
    const MeetingListItem before = MeetingListItem::fromMeeting(*meeting);
    EXPECT_EQ(before.actionItemCount, items.size());
    // The stored text is still the one counted before: the count is the edited list's.
    meeting->addActionItem(ActionItem::make(QStringLiteral("One more")));
    ASSERT_TRUE(meeting->actionItemsAwaitingText());
    EXPECT_EQ(MeetingListItem::fromMeeting(*meeting, &before).actionItemCount, items.size() + 1);
}

// A store of megabytes is read on a worker even with few meetings, and a meeting of 100,000
// tasks shows its count: counted there, not in the window.
TEST(MeetingListViewModel, AFewMeetingsOfMegabytesOfTasksAreReadAndCountedOnAWorker)
{
    ListFixture fixture;
    fixture.add(QStringLiteral("Backlog grooming"), Dates::now().addSecs(-3600), [](Meeting& m) {
        QList<ActionItem> items;
        for (int i = 0; i < 100'000; ++i)
            items.append(ActionItem::make(QStringLiteral("Backlog task %1").arg(i)));
        m.setActionItems(items);
    });
    ASSERT_FALSE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));
    MeetingListRecords records(fixture.context());
    EXPECT_TRUE(records.isLoading()) << "read on the spot";
    ASSERT_TRUE(waitUntil([&] { return !records.isLoading(); }, 60000));
    ASSERT_EQ(records.items().size(), 1);
    EXPECT_EQ(records.items().front()->actionItemCount, 100'000);
}

TEST(MeetingListViewModel, ASaveLeavesUnreadTranscriptsUnreadAndTheirBadgesRight)
{
    SearchFixture fixture(6);
    MeetingListRecords records(fixture.context());
    const int transcriptField = Meeting::index(Meeting::Field::transcript);
    const auto meetings = fixture.context().fetch<Meeting>();
    QList<std::shared_ptr<Meeting>> unread;
    std::shared_ptr<Meeting> emptied;
    for (const auto& meeting : meetings) {
        if (!meeting->isExternalLoaded(transcriptField))
            unread.append(meeting);
    }
    ASSERT_GE(unread.size(), 4) << "the fetch reads no transcript";
    for (const auto& meeting : unread)
        meeting->setLocation(QStringLiteral("Room 4"));
    emptied = unread.takeLast();
    emptied->setTranscript(QString());
    fixture.context().save();

    for (const auto& meeting : unread)
        EXPECT_FALSE(meeting->isExternalLoaded(transcriptField)) << qPrintable(meeting->title());
    MeetingListRecords fresh(fixture.context());
    int withTranscript = 0;
    for (const MeetingListItemPointer& item : fresh.items()) {
        const auto shown = records.item(item->id);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->hasTranscript, item->hasTranscript) << qPrintable(item->title);
        EXPECT_EQ(shown->location, item->location);
        withTranscript += item->hasTranscript ? 1 : 0;
    }
    EXPECT_GE(withTranscript, 2);
    EXPECT_FALSE(records.item(emptied->id())->hasTranscript);
}
