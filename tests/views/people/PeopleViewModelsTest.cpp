// The people pages' view models over a real store: the client list (counts, states, rows,
// collapse, selection, row commands), the add sheets, the client page (rename, figures, fields,
// meetings), the client picker, the contact list and the contact page (figures, badge, e-mail
// propagation, mailto link, suggestion, actions).
#include "ledger/LedgerFixture.h"

#include "models/Client.h"
#include "models/Contact.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/SqliteDatabase.h"
#include "store/ClientService.h"
#include "store/BackgroundRead.h"
#include "store/ContactService.h"
#include "views/people/MacAddClientSheetModel.h"
#include "views/people/MacAddContactSheetModel.h"
#include "views/people/MacClientDetailViewModel.h"
#include "views/people/MacClientListViewModel.h"
#include "views/people/MacClientPickerViewModel.h"
#include "views/people/MacContactDetailViewModel.h"
#include "views/people/MacContactListViewModel.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The rows of a list column as "[letter count]" headers and names, "*" marking the selection.
QString rowsText(const PeopleListRows& rows)
{
    QStringList parts;
    // A collapsed section adds " -" after its count, so a closed B section of two reads "[B 2 -]"
    // and its names are left out. Sort modes without sections give names alone.
    for (const auto& entry : rows.entries())
        parts.append(entry.isHeader ? QStringLiteral("[%1 %2%3]").arg(entry.letter).arg(entry.count).arg(entry.isExpanded ? "" : " -")
                                    : entry.displayName + (entry.isSelected ? "*" : ""));
    return parts.join(u' ');
}

// Each item gets a fresh id and a fixed creation time, so the tests vary just the description and
// whether it is done.
ActionItem actionItem(const QString& description, bool done = false)
{
    ActionItem item;
    item.id = QUuid::createUuid();
    item.description = description;
    item.isCompleted = done;
    item.createdAt = utc(2025, 3, 1);
    return item;
}

// A ledger store with the two people services on top and the clock pinned. The helpers save after
// each record, so view models already listening hear of records one at a time, as they would in
// use.
struct PeopleStore : LedgerStore {
    ClientService clientService;
    // Must stay above contactService: members are initialised in declaration order, and the
    // address book is built from this path. The constructor writes no file there; the suggestion
    // test creates it itself.
    QString cards = folder + QStringLiteral("/people.vcf");
    ContactService contactService{AddressBook({cards})};

    // Relative texts depend on this moment: a meeting on Mar 19 reads as "yesterday" and one on
    // Mar 17 at 9:00 as "3d ago". Tests that need a later stamp move the clock on themselves.
    PeopleStore() { Dates::setNowForTesting(utc(2025, 3, 20, 15)); }
    // The pinned time is static and outlives the store, so it has to be cleared or the next test
    // in the process would inherit it.
    ~PeopleStore() { Dates::setNowForTesting(std::nullopt); }

    // Company comes before e-mail here, while Client::create takes e-mail first, so the two are
    // swapped on the way through. Both are plain strings, and mixing them up would still compile.
    std::shared_ptr<Client> client(const QString& name, const QString& company = {}, const QString& email = {})
    {
        auto record = insert(Client::create(name, email, company, {}));
        context().save();
        return record;
    }
    // Takes e-mail before company, the reverse of client() above. The source is "manual", which
    // the contact page shows as the "Manual" badge.
    std::shared_ptr<Contact> contact(const QString& name, const QString& email = {}, const QString& company = {})
    {
        auto record = insert(Contact::create(name, email, {}, company, QStringLiteral("manual")));
        context().save();
        return record;
    }
    // Writes the client's id and name straight onto the meeting without going through
    // ClientService, so the client's own stored count and last date are not brought up to date by
    // this. A null owner leaves the meeting untagged.
    std::shared_ptr<Meeting> tagged(const std::shared_ptr<Client>& owner, const QString& title, const std::optional<QDateTime>& start,
                                     const QList<ActionItem>& items = {})
    {
        auto meeting = addMeeting(title, start, {}, [&](Meeting& m) {
            m.setActionItems(items);
            if (owner) {
                m.setClientId(owner->id());
                m.setClientName(owner->name());
            }
        });
        return meeting;
    }
    // Joins the names with bare commas and trims nothing, so a name passed with a trailing space
    // reaches the meeting that way; the contact page test relies on it.
    std::shared_ptr<Meeting> attended(const QStringList& people, const QString& title, const std::optional<QDateTime>& start)
    {
        return addMeeting(title, start, {}, [&](Meeting& m) { m.setParticipantsString(people.join(u',')); });
    }
};

}  // namespace

TEST(ClientList, CountsStatesSectionsAndTheSelectionFollowTheStore)
{
    PeopleStore store;
    MacClientListViewModel list(store.context(), store.clientService);
    // Checks the model's signals and indexes at each change and aborts the run on the first
    // inconsistency, so a wrong insert or remove is caught even when the final rows look right.
    QAbstractItemModelTester tester(list.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list.listState(), QStringLiteral("empty"));
    EXPECT_EQ(list.recordCount(), 0);

    auto acme = store.client(QStringLiteral("Acme"), QStringLiteral("Road Runner"));
    auto bravo = store.client(QStringLiteral("Bravo"));
    // The lower-case name shows that sections and order ignore case: it falls under B, and ahead
    // of "Bravo".
    auto beta = store.client(QStringLiteral("beta"), {}, QStringLiteral("b@beta.io"));
    store.tagged(acme, QStringLiteral("Kickoff"), utc(2025, 3, 19, 10));
    list.start();
    EXPECT_EQ(list.recordCount(), 3);
    EXPECT_EQ(list.activeClientCount(), 1);
    EXPECT_EQ(rowsText(*list.rows()), QStringLiteral("[A 1] Acme [B 2] beta Bravo"));
    // Indexes count the headers too: 0 is the A header, 1 Acme, 2 the B header, 3 beta, 4 Bravo.
    // The subtitle is the company, then the e-mail, then a fixed text when both are blank.
    EXPECT_EQ(list.rows()->entries()[1].subtitle, QStringLiteral("Road Runner"));
    EXPECT_EQ(list.rows()->entries()[1].thirdLine, QStringLiteral("Last yesterday"));
    EXPECT_EQ(list.rows()->entries()[3].subtitle, QStringLiteral("b@beta.io"));
    EXPECT_EQ(list.rows()->entries()[4].subtitle, QStringLiteral("No details yet"));

    // The collapse is set before the search and the mode changes so that the later check can show
    // it survives both.
    list.toggleSection(QStringLiteral("B"));
    // The client's name does not contain "road"; the match comes from the company "Road Runner",
    // regardless of case.
    list.setSearchText(QStringLiteral("ROAD"));
    EXPECT_EQ(rowsText(*list.rows()), QStringLiteral("[A 1] Acme"));
    list.setSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(list.listState(), QStringLiteral("noMatches"));
    // The count is of stored clients, not of matches, so it stays 3 while the search finds none.
    // That is also what separates "noMatches" from "empty".
    EXPECT_EQ(list.recordCount(), 3);
    list.setSearchText(QString());
    list.setSortMode(QStringLiteral("Top"));
    // This mode has no sections, so the collapsed B hides nothing and both of its clients are
    // listed.
    EXPECT_EQ(rowsText(*list.rows()), QStringLiteral("Acme beta Bravo"));
    list.setSortMode(QStringLiteral("A-Z"));  // a plain hyphen is no mode
    EXPECT_EQ(list.sortMode(), QStringLiteral("Top"));
    // The mode's name is spelled with an en dash, and the text must match exactly for the mode to
    // change.
    list.setSortMode(QStringLiteral("A\u2013Z"));
    EXPECT_EQ(rowsText(*list.rows()), QStringLiteral("[A 1] Acme [B 2 -]"));  // still collapsed

    // Selects a client whose row is hidden in the collapsed section; the mark appears once the
    // section is opened again.
    list.select(uuidText(bravo->id()));
    list.toggleSection(QStringLiteral("B"));
    EXPECT_EQ(rowsText(*list.rows()), QStringLiteral("[A 1] Acme [B 2] beta Bravo*"));
    // Deleted elsewhere (its own page): the selection goes, the landing comes back.
    store.clientService.setModelContext(&store.context());
    store.clientService.deleteClient(bravo);
    EXPECT_FALSE(list.hasSelection());
    EXPECT_EQ(rowsText(*list.rows()), QStringLiteral("[A 1] Acme [B 1] beta"));
}

// A meeting three days ahead is no "last" meeting: the client's row, its page and the contact's
// page all name the one held before now (pinned at Mar 20, 2025, 15:00).
TEST(PeopleFigures, LastMeetingTextsNameTheMeetingHeldNotTheOneAhead)
{
    PeopleStore store;
    auto acme = store.client(QStringLiteral("Acme"));
    auto ann = store.contact(QStringLiteral("Ann Lee"));
    // The two meetings lie about three days either side of the pinned time, so picking the nearest
    // or the latest date without regard to now would not pass.
    for (const auto& [start, title] : {std::pair{utc(2025, 3, 17, 9), "Held"}, std::pair{utc(2025, 3, 23, 9), "Ahead"}}) {
        auto meeting = store.tagged(acme, QString::fromUtf8(title), start);
        // The same pair of meetings carries both the client tag and the participant, so one set of
        // data feeds all three view models.
        meeting->setParticipantsString(QStringLiteral("Ann Lee"));
    }
    // The participants were set after tagged() had returned, so they need a save of their own
    // before the pages read the store.
    store.context().save();

    MacClientListViewModel list(store.context(), store.clientService);
    list.start();
    EXPECT_EQ(list.rows()->entries()[1].thirdLine, QStringLiteral("Last 3d ago"));
    MacClientDetailViewModel clientPage(store.context(), store.clientService);
    clientPage.setClientID(uuidText(acme->id()));
    clientPage.start();
    EXPECT_EQ(clientPage.meetingCountText(), QStringLiteral("2")) << "the meeting ahead still counts among its meetings";
    EXPECT_EQ(clientPage.lastMeetingText(), QStringLiteral("Mar 17, 2025"));

    MacContactDetailViewModel contactPage(store.context(), store.contactService);
    contactPage.setContactID(uuidText(ann->id()));
    contactPage.start();
    // Checks the contact's stored date and not just the page's text, since starting the page
    // rewrites the record's figures from the meetings.
    EXPECT_EQ(ann->lastMeetingAt(), utc(2025, 3, 17, 9));
    EXPECT_FALSE(contactPage.lastMetText().startsWith(QStringLiteral("in "))) << contactPage.lastMetText().toStdString();

    // With only the meeting ahead, nothing has been met yet.
    auto soon = store.contact(QStringLiteral("Soon"));
    // This meeting is on the day after the pinned time. The page must answer "Never" and not fall
    // back to the nearest date it has.
    store.attended({QStringLiteral("Soon")}, QStringLiteral("Intro"), utc(2025, 3, 21, 9));
    MacContactDetailViewModel soonPage(store.context(), store.contactService);
    soonPage.setContactID(uuidText(soon->id()));
    soonPage.start();
    EXPECT_EQ(soonPage.lastMetText(), QStringLiteral("Never"));
}

TEST(ClientList, RowCommandsCopyFavouriteAndDeleteKeepingMeetings)
{
    PeopleStore store;
    MacClientListViewModel list(store.context(), store.clientService);
    auto acme = store.client(QStringLiteral("Acme"), {}, QStringLiteral("ops@acme.io"));
    auto globex = store.client(QStringLiteral("Globex"));
    auto meeting = store.tagged(acme, QStringLiteral("Review"), utc(2025, 3, 1));
    list.start();

    // Seeds the clipboard with known text, so that copying from a client without an e-mail can be
    // seen to leave it alone and not blank it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    list.copyEmail(uuidText(globex->id()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    list.copyEmail(uuidText(acme->id()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ops@acme.io"));

    const QDateTime updated = acme->updatedAt();
    list.toggleFavorite(uuidText(acme->id()));
    EXPECT_TRUE(acme->isFavorite());
    EXPECT_EQ(acme->updatedAt(), updated);
    EXPECT_TRUE(list.rows()->entries()[1].isFavorite);

    list.select(uuidText(globex->id()));
    // Deletes a client other than the selected one, so the selection must stay put. The meeting
    // survives but loses both the client's id and the copied name; a leftover name would show a
    // client that no longer exists.
    list.deleteClient(uuidText(acme->id()));
    EXPECT_EQ(list.selectedID(), uuidText(globex->id()));
    EXPECT_EQ(store.context().fetchCount<Meeting>(), 1);
    EXPECT_FALSE(meeting->clientId().has_value());
    EXPECT_TRUE(meeting->clientName().isEmpty());
    // Now the selected client goes, which clears the selection, and with no clients left the state
    // is "empty" and not "noMatches".
    list.deleteClient(uuidText(globex->id()));
    EXPECT_FALSE(list.hasSelection());
    EXPECT_EQ(list.listState(), QStringLiteral("empty"));
}

TEST(ClientList, RecountCorrectsStoredFiguresAndTheRecentOrder)
{
    PeopleStore store;
    MacClientListViewModel list(store.context(), store.clientService);
    auto early = store.client(QStringLiteral("Early"));
    auto late = store.client(QStringLiteral("Late"));
    list.start();
    store.tagged(early, QStringLiteral("a"), utc(2025, 1, 5));
    // A meeting without a start is dated by its creation time, which is later than Jan 5, so its
    // client should end up the more recent of the two.
    auto undated = store.tagged(late, QStringLiteral("b"), std::nullopt);
    list.setSortMode(QStringLiteral("Recent"));
    EXPECT_EQ(rowsText(*list.rows()), QStringLiteral("Early Late"));  // no figures yet
    // Recounting writes the figures from the meetings onto the clients and reorders the rows:
    // "Early Late" becomes "Late Early" with no further call on the list.
    list.recomputeMeetingCounts();
    EXPECT_EQ(late->lastMeetingAt(), undated->createdAt());
    EXPECT_EQ(rowsText(*list.rows()), QStringLiteral("Late Early"));
}

TEST(AddClientSheet, TrimsFieldsRefusesABlankNameAndHandsTheClientOver)
{
    PeopleStore store;
    MacAddClientSheetModel sheet(store.context());
    QSignalSpy created(&sheet, &MacAddClientSheetModel::created);
    // Spaces and a tab alone count as blank. add() checks this for itself: it returns an empty id
    // and sends no signal, so a caller that skipped canAdd() still creates nothing.
    sheet.setName(QStringLiteral("  \t "));
    EXPECT_FALSE(sheet.canAdd());
    EXPECT_TRUE(sheet.add().isEmpty());
    EXPECT_EQ(created.count(), 0);

    // Trimming touches the ends alone; the double space inside the name is kept as typed.
    sheet.setName(QStringLiteral("  Acme  Corp \t"));
    // The address is trimmed but not validated, so any text is accepted as an e-mail.
    sheet.setEmail(QStringLiteral(" not an address "));
    // Notes lose the blank lines at both ends and keep the line break between the two lines.
    sheet.setNotes(QStringLiteral("\n\nfirst\nsecond\n\n"));
    ASSERT_TRUE(sheet.canAdd());
    const QString id = sheet.add();
    // An assertion and not an expectation, because first() on the next line needs a recorded
    // signal. The signal carries the same id that add() returned.
    ASSERT_EQ(created.count(), 1);
    EXPECT_EQ(created.first().first().toString(), id);
    const auto clients = store.context().fetch<Client>();
    ASSERT_EQ(clients.size(), 1);
    EXPECT_EQ(clients[0]->name(), QStringLiteral("Acme  Corp"));
    EXPECT_EQ(clients[0]->email(), QStringLiteral("not an address"));
    EXPECT_EQ(clients[0]->company(), QString());
    EXPECT_EQ(clients[0]->notes(), QStringLiteral("first\nsecond"));
}

TEST(ClientDetail, RenameFiguresFieldsAndMeetings)
{
    PeopleStore store;
    auto acme = store.client(QStringLiteral("Acme"), QStringLiteral("Acme Inc"), QStringLiteral("ops@acme.io"));
    auto other = store.client(QStringLiteral("Other"));
    auto older = store.tagged(acme, QString(), utc(2025, 3, 1, 9), {actionItem("a"), actionItem("b", true)});
    auto newerCreated = store.tagged(acme, QStringLiteral("Same time, created later"), utc(2025, 3, 10, 9), {actionItem("c")});
    store.tagged(acme, QStringLiteral("Broken items"), utc(2025, 2, 1), {});
    store.tagged(other, QStringLiteral("Not ours"), utc(2025, 3, 15));
    // Shares its start with the Mar 10 meeting above, so the two can be ordered by creation time
    // alone.
    auto first = store.tagged(acme, QStringLiteral("Same time, created first"), utc(2025, 3, 10, 9), {actionItem("d"), actionItem("e")});
    Q_UNUSED(older);
    Q_UNUSED(newerCreated);
    // Created first by the clock, though inserted last.
    first->setCreatedAt(utc(2025, 1, 1));
    store.context().save();
    // The unreadable text is put in as raw JSON, since setActionItems() takes a list of items and
    // could not produce it. The meeting must still be listed, with no items.
    for (const auto& meeting : store.context().fetch<Meeting>()) {
        if (meeting->title() == QStringLiteral("Broken items"))
            meeting->setActionItemsJSON(QStringLiteral("{not json"));
    }
    store.context().save();

    MacClientDetailViewModel page(store.context(), store.clientService);
    page.setClientID(uuidText(acme->id()));
    // The name field stays empty until start() even though the id is already set.
    EXPECT_TRUE(page.pendingNameEdit().isEmpty());
    page.start();
    EXPECT_EQ(page.pendingNameEdit(), QStringLiteral("Acme"));
    EXPECT_EQ(page.subtitle(), QStringLiteral("Acme Inc · ops@acme.io"));
    EXPECT_EQ(page.meetingCountText(), QStringLiteral("4"));
    EXPECT_EQ(page.lastMeetingText(), QStringLiteral("Mar 10, 2025"));
    // Adds up the client's own meetings: 2 for the untitled one, completed item included, 1 and 2
    // for the pair on Mar 10, and 0 for the unreadable one. The other client's meeting is left
    // out, hence 4 meetings above.
    EXPECT_EQ(page.actionItemCountText(), QStringLiteral("5"));
    QStringList titles;
    for (const auto& entry : page.meetings()->entries())
        titles.append(entry.title + QStringLiteral(":") + QString::number(entry.actionItemCount));
    // Newest start first; on equal starts the later created comes first, which puts the pair on
    // Mar 10 in this order although they were inserted the other way about in time.
    EXPECT_EQ(titles.join(u'|'), QStringLiteral("Same time, created later:1|Same time, created first:2|Untitled meeting:2|Broken items:0"));

    // A blank name is refused: the client keeps its name and the field goes back to it.
    page.setPendingNameEdit(QStringLiteral("   "));
    page.commitNameEdit();
    EXPECT_EQ(page.pendingNameEdit(), QStringLiteral("Acme"));
    // The name is trimmed, line break included, and the field then shows the stored form. The
    // rename also reaches the copy of the name that each tagged meeting carries, checked on one of
    // them below.
    page.setPendingNameEdit(QStringLiteral("  Acme Global \n"));
    page.commitNameEdit();
    EXPECT_EQ(acme->name(), QStringLiteral("Acme Global"));
    EXPECT_EQ(page.pendingNameEdit(), QStringLiteral("Acme Global"));
    EXPECT_EQ(first->clientName(), QStringLiteral("Acme Global"));

    // Company: written at once, stamped and saved on Return; notes stamped at every change.
    const QDateTime stamped = acme->updatedAt();
    // Moves the clock on a day; with the time left pinned, a new stamp would equal the old one and
    // the two checks below could not tell them apart.
    Dates::setNowForTesting(utc(2025, 3, 21));
    page.setCompany(QStringLiteral("Acme Holdings"));
    EXPECT_EQ(acme->company(), QStringLiteral("Acme Holdings"));
    EXPECT_EQ(acme->updatedAt(), stamped);
    // This is the step that stamps updatedAt for the company, which setCompany() has so far
    // written to the record alone. setNotes() below needs no such call.
    page.touchAndSave();
    EXPECT_EQ(acme->updatedAt(), utc(2025, 3, 21));
    Dates::setNowForTesting(utc(2025, 3, 22));
    page.setNotes(QStringLiteral("n"));
    EXPECT_EQ(acme->updatedAt(), utc(2025, 3, 22));

    const QDateTime beforeFavorite = acme->updatedAt();
    page.toggleFavorite();
    EXPECT_TRUE(page.isFavorite());
    EXPECT_EQ(acme->updatedAt(), beforeFavorite);

    // The page lets go of the client, while all five meetings stay in the store: its own four and
    // the other client's one.
    page.deleteClient();
    EXPECT_FALSE(page.hasClient());
    EXPECT_EQ(store.context().fetchCount<Meeting>(), 5);
}

TEST(ClientDetail, NoTaggedMeetingShowsZeroAndADash)
{
    PeopleStore store;
    auto lonely = store.client(QStringLiteral("Lonely"));
    MacClientDetailViewModel page(store.context(), store.clientService);
    page.setClientID(uuidText(lonely->id()));
    page.start();
    EXPECT_EQ(page.meetingCountText(), QStringLiteral("0"));
    // With no meeting there is no date to format, so a dash stands in; the two counts still read
    // as plain zeros.
    EXPECT_EQ(page.lastMeetingText(), QStringLiteral("—"));
    EXPECT_EQ(page.actionItemCountText(), QStringLiteral("0"));
    EXPECT_FALSE(page.hasMeetings());
}

TEST(ClientPicker, SectionsOrderTogglingAndDeletedClients)
{
    PeopleStore store;
    auto meeting = store.tagged(nullptr, QStringLiteral("Standup"), utc(2025, 3, 19));
    MacClientPickerViewModel picker(store.context(), store.clientService);
    picker.setMeetingID(uuidText(meeting->id()));
    picker.start();
    EXPECT_FALSE(picker.hasClients());
    EXPECT_EQ(picker.label(), QStringLiteral("No client"));

    // The picker is already running, and each of these saves must reach its lists without another
    // call to start().
    auto zeta = store.client(QStringLiteral("Zeta"));
    auto alpha = store.client(QStringLiteral("alpha"));
    auto beta = store.client(QStringLiteral("Beta"));
    // Pulls the "name" value out of each map and joins them, so one comparison covers both content
    // and order.
    const auto names = [](const QVariantList& list) {
        QStringList result;
        for (const auto& item : list)
            result.append(item.toMap().value(QStringLiteral("name")).toString());
        return result.join(u'|');
    };
    EXPECT_EQ(names(picker.otherClients()), QStringLiteral("Beta|Zeta|alpha"));  // code points: capitals first
    // The heading depends on the favourites: "Clients" while there are none, "All Clients" once a
    // favourites section stands beside it. The second list leaves the favourites out all the same.
    EXPECT_EQ(picker.otherClientsTitle(), QStringLiteral("Clients"));
    zeta->setIsFavorite(true);
    store.context().save();
    EXPECT_EQ(names(picker.favoriteClients()), QStringLiteral("Zeta"));
    EXPECT_EQ(names(picker.otherClients()), QStringLiteral("Beta|alpha"));
    EXPECT_EQ(picker.otherClientsTitle(), QStringLiteral("All Clients"));

    // Selecting tags the meeting and also brings the client's stored count up to date, so removing
    // the tag has to take it from 1 back to 0.
    picker.selectClient(uuidText(beta->id()));
    EXPECT_EQ(meeting->clientId(), beta->id());
    EXPECT_EQ(picker.label(), QStringLiteral("Beta"));
    EXPECT_EQ(beta->meetingCount(), 1);
    picker.selectClient(uuidText(beta->id()));  // the checked client again removes the tag
    EXPECT_FALSE(meeting->clientId().has_value());
    EXPECT_EQ(beta->meetingCount(), 0);

    picker.selectClient(uuidText(alpha->id()));
    // A client deleted behind the meeting's back counts as none.
    meeting->setClientId(zeta->id());
    // Removed through the context and not through ClientService, so nothing clears the meeting's
    // tag. The meeting keeps an id that matches no client, and the picker must treat that as no
    // client.
    store.context().remove(zeta);
    store.context().save();
    EXPECT_FALSE(picker.hasCurrentClient());
    EXPECT_EQ(picker.label(), QStringLiteral("No client"));

    MacAddClientSheetModel sheet(store.context());
    sheet.setName(QStringLiteral("Newco"));
    // The sheet hands back the new client's id and the picker tags the meeting with it, replacing
    // the dangling tag from the step above.
    picker.assignCreatedClient(sheet.add());
    EXPECT_EQ(picker.label(), QStringLiteral("Newco"));
    EXPECT_EQ(meeting->clientName(), QStringLiteral("Newco"));
}

TEST(ContactList, LinesCountsAndRowCommands)
{
    PeopleStore store;
    MacContactListViewModel list(store.context(), store.contactService);
    QAbstractItemModelTester tester(list.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto both = store.contact(QStringLiteral("Ada"), QStringLiteral("ada@x.io"), QStringLiteral("Engines"));
    auto companyOnly = store.contact(QStringLiteral("Bo"), {}, QStringLiteral("Bo Co"));
    auto neither = store.contact(QStringLiteral("Cy"));
    // A contact with no name shows as "Unknown" with "?" for initials, yet is ordered by its blank
    // name and so comes first, not among the U names.
    auto unnamed = store.contact(QString());
    list.start();
    EXPECT_EQ(list.recordCount(), 4);
    EXPECT_EQ(list.withEmailCount(), 1);
    QStringList lines;
    for (const auto& entry : list.rows()->entries()) {
        if (!entry.isHeader)
            lines.append(entry.displayName + "/" + entry.subtitle + "/" + entry.thirdLine + "/" + entry.initials);
    }
    // Each entry is name/subtitle/third line/initials. The e-mail takes the subtitle and pushes
    // the company to the third line; without an e-mail the company moves up and the third line
    // stays empty. With neither, the subtitle reads "No email yet".
    EXPECT_EQ(lines.join(u'|'), QStringLiteral("Unknown/No email yet//?|Ada/ada@x.io/Engines/A|Bo/Bo Co//B|Cy/No email yet//C"));

    list.select(uuidText(neither->id()));
    // Deleting a row that is not selected must leave the selection alone; deleting the selected
    // one, two lines on, clears it.
    list.deleteContact(uuidText(both->id()));
    EXPECT_TRUE(list.hasSelection());
    list.deleteContact(uuidText(neither->id()));
    EXPECT_FALSE(list.hasSelection());
    list.toggleFavorite(uuidText(companyOnly->id()));
    EXPECT_TRUE(companyOnly->isFavorite());
    Q_UNUSED(unnamed);
}

// A save moves only the contacts it wrote, to where a list read afresh has them (same names in
// the order made); quiet saves (the parts of an import) show in the rows once announced.
TEST(ContactList, SavedContactsTakeTheirPlaceAndQuietPartsShowOnceAnnounced)
{
    PeopleStore store;
    MacContactListViewModel list(store.context(), store.contactService);
    QAbstractItemModelTester tester(list.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto zed = store.contact(QStringLiteral("Zed"));
    auto bo = store.contact(QStringLiteral("Bo"));
    store.contact(QStringLiteral("Cy"));
    // Uses ids and not names for the rows, since several contacts share a name here and a wrong
    // order among them would not show in the text.
    const auto idsOf = [](const PeopleListRows& rows) {
        QStringList ids;
        for (const auto& entry : rows.entries())
            ids.append(entry.isHeader ? entry.letter : entry.id);
        return ids;
    };
    // Builds a second view model over the same store as the reference: the list updated in place
    // must match what a new one reads from scratch.
    const auto readAfresh = [&] {
        MacContactListViewModel fresh(store.context(), store.contactService);
        return idsOf(*fresh.rows());
    };
    // The steps run in this order and build on one another. The first rename moves a contact from
    // the end to the front, the second makes it the third one called "Bo", and the last removes
    // one of those three.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"a new contact", [&] { store.contact(QStringLiteral("Aaron")); }},
        {"a second of the same name", [&] { store.contact(QStringLiteral("Bo"), QStringLiteral("second@x.io")); }},
        {"a rename to the front", [&] { zed->setName(QStringLiteral("Al")); store.context().save(); }},
        {"a rename back, past its namesakes", [&] { zed->setName(QStringLiteral("Bo")); store.context().save(); }},
        {"an address", [&] { bo->setEmail(QStringLiteral("bo@x.io")); store.context().save(); }},
        {"a deletion", [&] { store.context().remove(bo); store.context().save(); }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        // Compared after each step and not just at the end, so a misplaced row cannot be put right
        // by a later step before it is noticed.
        EXPECT_EQ(idsOf(*list.rows()), readAfresh());
        EXPECT_EQ(list.recordCount(), store.context().fetchCount<Contact>());
    }

    const QStringList shown = idsOf(*list.rows());
    for (const char* name : {"Dee", "Eve"}) {
        store.insert(Contact::create(QString::fromLatin1(name), {}, {}, {}, QStringLiteral("contacts")));
        // Writes the contact but holds back the notice, so two saves pile up and are then covered
        // by the one announcement below.
        store.context().save(DataContext::Announcement::later);
    }
    // The count follows the store even for quiet saves, so for a while it is ahead of the rows,
    // which still match the list taken before.
    EXPECT_EQ(list.recordCount(), store.context().fetchCount<Contact>());
    EXPECT_EQ(idsOf(*list.rows()), shown) << "no rows made for a quiet part";
    store.context().announceSavedChanges();
    EXPECT_EQ(idsOf(*list.rows()), readAfresh());
}

TEST(AddContactSheet, TrimsSpacesAndTabsOnlyAndCarriesTheAddressIntoMeetings)
{
    PeopleStore store;
    auto sameName = store.contact(QStringLiteral("Ann Lee"), QStringLiteral("ann@old.io"));
    auto meeting = store.attended({QStringLiteral("Ann Lee")}, QStringLiteral("Sync"), utc(2025, 3, 1));
    MacAddContactSheetModel sheet(store.context(), store.contactService);
    sheet.setName(QStringLiteral("   "));
    EXPECT_FALSE(sheet.canAdd());
    sheet.setName(QStringLiteral(" Ann Lee\t"));
    sheet.setEmail(QStringLiteral(" ann@new.io "));
    // Line breaks are not among the characters trimmed, so the phone number is stored with both of
    // them.
    sheet.setPhone(QStringLiteral("\n+1 555\n"));
    const QString id = sheet.add();
    ASSERT_FALSE(id.isEmpty());
    // Turning the text back into an id and using it at once relies on the assertion above that the
    // id is not empty.
    const auto created = store.contactService.contactWithID(*uuidFromText(id));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(created->email(), QStringLiteral("ann@new.io"));
    EXPECT_EQ(created->phone(), QStringLiteral("\n+1 555\n"));
    EXPECT_EQ(created->source(), QStringLiteral("manual"));
    // The address went onto the new contact, not onto the older one of the same name.
    EXPECT_EQ(sameName->email(), QStringLiteral("ann@old.io"));
    // The meeting was saved before this contact existed; adding the contact writes its address
    // into the meeting under the participant's name.
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("Ann Lee")), QStringLiteral("ann@new.io"));
    EXPECT_EQ(store.context().fetchCount<Contact>(), 2);
}

// The same over a small store, read at once, and over one of BackgroundRead::largeStoreBytes,
// whose meetings are read on a worker (the page shows at once, its history once the read is in).
TEST(ContactDetail, LoadingRewritesTheFiguresFromTheMeetingsThatNameTheContact)
{
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "a large store" : "a small store");
        PeopleStore store;
        auto ada = store.contact(QStringLiteral("Ada Byron"), QStringLiteral("  "));
        // A stale count that start() has to replace with 3, which shows that the figure comes from
        // the meetings and is not just displayed.
        ada->setMeetingCount(9);
        store.context().save();
        // Names match without regard to letter case, and a contact is found among several
        // participants.
        store.attended({QStringLiteral("ada byron"), QStringLiteral("Bob")}, QStringLiteral("Old"), utc(2025, 1, 2));
        // No start, so the creation time serves for both the order and the last meeting date; it
        // is the newest of the three that match.
        auto newest = store.attended({QStringLiteral("ADA BYRON")}, QString(), std::nullopt);
        newest->setTranscript(QStringLiteral(" "));
        store.attended({QStringLiteral("Ada Byron ")}, QStringLiteral("Trailing space still matches"), utc(2024, 6, 1));
        // Begins with the same letters as the contact's first name but is another person, so it
        // must not be counted.
        store.attended({QStringLiteral("Adam")}, QStringLiteral("Someone else"), utc(2025, 3, 1));
        if (large) {
            auto workshop = store.attended({QStringLiteral("Bob")}, QStringLiteral("Workshop"), utc(2025, 2, 1));
            // One transcript of that many characters is enough to make the store count as large.
            // The meeting does not name the contact, so the expected figures are the same in both
            // runs.
            workshop->setTranscript(QString(BackgroundRead::largeStoreBytes, u'w'));
        }
        store.context().save();

        MacContactDetailViewModel page(store.context(), store.contactService);
        page.setContactID(uuidText(ada->id()));
        page.start();
        EXPECT_EQ(page.meetings()->rowCount(), large ? 0 : 3) << "read on a worker only for a large store";
        // Passes at once for the small store and waits for the worker with the large one. It is an
        // assertion because rows 0 to 2 are read by index below.
        ASSERT_TRUE(test::waitUntil([&] { return page.meetings()->rowCount() == 3; }));
        EXPECT_EQ(page.meetingCountText(), QStringLiteral("3"));
        EXPECT_EQ(ada->meetingCount(), 3);
        EXPECT_EQ(ada->lastMeetingAt(), newest->createdAt());
        const auto& rows = page.meetings()->entries();
        QStringList titles;
        for (const auto& row : rows)
            titles.append(row.title);
        // The undated meeting keeps its empty title in this list, where the client page puts
        // "Untitled meeting" instead.
        EXPECT_EQ(titles, (QStringList{QString(), QStringLiteral("Old"), QStringLiteral("Trailing space still matches")}));
        EXPECT_EQ(rows[1].dateText, DateFormat::abbreviatedDateShortTime(utc(2025, 1, 2)));
        // A transcript of a single space counts as present, since the text is not trimmed for this
        // mark.
        EXPECT_TRUE(rows[0].hasTranscript);
        EXPECT_FALSE(rows[1].hasTranscript);
        EXPECT_FALSE(rows[0].isLast);
        EXPECT_TRUE(rows[2].isLast);
        EXPECT_FALSE(store.context().hasChanges()) << "the figures are saved";
        // For propagation the address is trimmed, so two spaces come to nothing and there is
        // nothing to apply to the meetings, although hasEmail() below still says yes.
        EXPECT_EQ(page.lastPropagatedEmail(), QString());
        EXPECT_TRUE(page.hasEmail());  // spaces count as an address
        EXPECT_EQ(page.statusText(), QStringLiteral("Linked"));
        EXPECT_FALSE(page.canApplyEmailToAllMeetings());
    }
}

TEST(ContactDetail, SourceBadgeByExactSourceText)
{
    PeopleStore store;
    auto contact = store.contact(QStringLiteral("Sam"));
    MacContactDetailViewModel page(store.context(), store.contactService);
    page.setContactID(uuidText(contact->id()));
    const struct {
        QString source;
        QString label;
    } cases[] = {
        {QStringLiteral("calendar"), QStringLiteral("From Calendar")},
        {QStringLiteral("contacts"), QStringLiteral("Linked to your vCard address book")},
        {QStringLiteral("Calendar"), QStringLiteral("Manual")},
        {QStringLiteral("manual"), QStringLiteral("Manual")},
        {QString(), QStringLiteral("Manual")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.source.toStdString());
        // Set on the record without a save and without restarting the page, so the label has to be
        // worked out from the contact each time it is asked for. "Calendar" with a capital matches
        // no known source and falls back to "Manual".
        contact->setSource(test.source);
        EXPECT_EQ(page.sourceLabel(), test.label);
    }
}

TEST(ContactDetail, EmailPropagatesOnceAfterThePauseAndOntoThisContact)
{
    PeopleStore store;
    // Same name apart from letter case. Since propagation goes by name, this one shows that the
    // new address lands on the contact being edited and not on its namesake.
    auto twin = store.contact(QStringLiteral("Lee Ann"), QStringLiteral("twin@x.io"));
    auto lee = store.contact(QStringLiteral("lee ann"), QStringLiteral("lee@x.io"));
    auto meeting = store.attended({QStringLiteral("Lee Ann")}, QStringLiteral("Sync"), utc(2025, 3, 1));
    MacContactDetailViewModel page(store.context(), store.contactService);
    page.setContactID(uuidText(lee->id()));
    page.start();

    page.setEmail(QStringLiteral("lee@x.io "));  // trims to the propagated address: nothing
    EXPECT_FALSE(store.contactService.hasPendingPropagation(QStringLiteral("lee ann")));
    // Three edits in quick succession, as when typing. While the pause runs the meeting must hold
    // no address, so neither "n" nor "ne" gets into it.
    for (const QString& typed : {QStringLiteral("n"), QStringLiteral("ne"), QStringLiteral("new@x.io ")})
        page.setEmail(typed);
    EXPECT_TRUE(store.contactService.hasPendingPropagation(QStringLiteral("lee ann")));
    EXPECT_TRUE(meeting->attendeeEmails().isEmpty());
    page.submitEmail();  // Return with the same trimmed text schedules nothing new
    // Waits with the event loop running, which the delayed propagation needs in order to happen,
    // and gives up after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.contactService.hasPendingPropagation(QStringLiteral("lee ann")); }, 5000));
    // Looked up under the contact's own spelling, although the participant is written with
    // capitals. The address is stored without the trailing space, in the meeting and on the
    // contact.
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("lee ann")), QStringLiteral("new@x.io"));
    EXPECT_EQ(lee->email(), QStringLiteral("new@x.io"));
    EXPECT_EQ(twin->email(), QStringLiteral("twin@x.io"));

    // Applies the address at once, with no pause to wait for; repeating it with the same address
    // leaves the meeting's entry as it was.
    page.applyEmailToAllMeetings();
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("lee ann")), QStringLiteral("new@x.io"));
}

TEST(ContactDetail, MailtoLinksArePercentEncodedAndInvalidOnesOpenNothing)
{
    PeopleStore store;
    // In a mailto link "?" starts the header fields and "&" separates them, so left as they are
    // these characters would add a copy recipient and a body.
    auto contact = store.contact(QStringLiteral("Eve"), QStringLiteral("eve@x.io?cc=boss@x.io&body=hi"));
    MacContactDetailViewModel page(store.context(), store.contactService);
    QList<QUrl> opened;
    // Stands in for the system's URL handler, so no mail program starts and the test can inspect
    // the link. Returning true reports that the link was opened.
    page.setUrlOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    page.setContactID(uuidText(contact->id()));
    EXPECT_TRUE(page.openEmail());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    // With "?" written as %3F the whole text stays in the address part and the link has no query.
    EXPECT_FALSE(opened[0].hasQuery());
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), QStringLiteral("mailto:eve@x.io%3Fcc%3Dboss@x.io%26body%3Dhi"));

    contact->setEmail(QString());
    // Without an address the call reports failure and must not reach the opener, hence the count
    // still at 1.
    EXPECT_FALSE(page.openEmail());
    EXPECT_EQ(opened.size(), 1);
}

TEST(ContactDetail, SuggestionShowsForAnotherAddressAndFillsTheContact)
{
    PeopleStore store;
    // The same path the contact service's address book was given. The cards are on disk before
    // access is requested below.
    QFile file(store.cards);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Hopper;Grace;;;\r\nFN:Grace Hopper\r\nUID:grace-1\r\n"
               "EMAIL:grace@navy.mil\r\nTEL:+1 555 0199\r\nORG:Navy\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lovelace;Ada;;;\r\nFN:Ada Lovelace\r\nUID:ada-1\r\n"
               "EMAIL:ADA@X.IO\r\nEND:VCARD\r\n");
    file.close();
    ASSERT_TRUE(QCoro::waitFor(store.contactService.requestContactsAccess()));
    // Has a company already and no e-mail, to show what applying a suggestion does to a field that
    // is filled.
    auto grace = store.contact(QStringLiteral("Grace Hopper"), QString(), QStringLiteral("Own company"));
    auto ada = store.contact(QStringLiteral("Ada Lovelace"), QStringLiteral("ada@x.io"));
    auto meeting = store.attended({QStringLiteral("Grace Hopper")}, QStringLiteral("Compilers"), utc(2025, 3, 2));

    MacContactDetailViewModel page(store.context(), store.contactService);
    page.setContactID(uuidText(grace->id()));
    page.start();
    // The suggestion turns up some time after start(), so the test polls for it and does not check
    // at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.showsSuggestion(); }, 5000));
    EXPECT_EQ(page.suggestionEmail(), QStringLiteral("grace@navy.mil"));
    EXPECT_TRUE(page.canResync());
    // Takes e-mail, phone and company from the card, replacing the company the contact had. It
    // also changes the source, which alters the badge, and writes the address into the meetings
    // that name the contact.
    page.applySuggestion();
    EXPECT_FALSE(page.showsSuggestion());
    EXPECT_EQ(grace->email(), QStringLiteral("grace@navy.mil"));
    EXPECT_EQ(grace->phone(), QStringLiteral("+1 555 0199"));
    EXPECT_EQ(grace->company(), QStringLiteral("Navy"));
    EXPECT_EQ(page.sourceLabel(), QStringLiteral("Linked to your vCard address book"));
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("Grace Hopper")), QStringLiteral("grace@navy.mil"));

    // The same address in other letter case is no suggestion.
    MacContactDetailViewModel adaPage(store.context(), store.contactService);
    adaPage.setContactID(uuidText(ada->id()));
    adaPage.start();
    // There is no event to wait for when nothing should appear, so the lookup gets a short time to
    // finish before the check.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_FALSE(adaPage.showsSuggestion());

    page.deleteContact();
    EXPECT_FALSE(page.hasContact());
    EXPECT_EQ(store.context().fetchCount<Meeting>(), 1);
}

TEST(ContactDetail, UnreadableMeetingsKeepTheStoredFigures)
{
    PeopleStore store;
    auto ada = store.contact(QStringLiteral("Ada"));
    // The store holds no meeting for this contact, so a successful read would set the count to 0.
    // Finding 4 afterwards shows that a failed read is not taken for an empty one.
    ada->setMeetingCount(4);
    ada->setLastMeetingAt(utc(2025, 3, 1));
    store.context().save();
    auto& database = store.controller->container().database();
    // Renaming the table beneath the context makes the page's read of the meetings fail while the
    // contact itself can still be read. The name is put back before the checks.
    database.execute(QStringLiteral("ALTER TABLE \"Meeting\" RENAME TO \"MeetingAway\""));
    MacContactDetailViewModel page(store.context(), store.contactService);
    page.setContactID(uuidText(ada->id()));
    page.start();
    database.execute(QStringLiteral("ALTER TABLE \"MeetingAway\" RENAME TO \"Meeting\""));
    EXPECT_EQ(ada->meetingCount(), 4);
    EXPECT_EQ(ada->lastMeetingAt(), utc(2025, 3, 1));
}
