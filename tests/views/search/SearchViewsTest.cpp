// The global search view and the semantic palette: the text search's matching, order, cuts and
// row texts over plain records; both views loaded from their QML files offscreen with no QML
// warning over a real store; the palette's debounce, grouping, highlight and picks against the
// real global search service and vector store.
#include "StoreFixture.h"

#include "integrations/search/MacGlobalSearchService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "models/Client.h"
#include "models/Commitment.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "views/search/GlobalSearchResults.h"
#include "views/search/MacGlobalSearchViewModel.h"
#include "views/search/MacGlobalSemanticPaletteViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Checks search at three depths: static functions over hand-built records, view models over a
// saved store, and QML items looked up by object name in a window this code never shows. Record
// times are offsets from one fixed instant, so the expected order does not depend on the clock.
// Store tests insert and save first, then set a query, run the event loop until a condition holds
// and only then compare. The two plugin imports pull the statically linked QML modules into the
// binary, which the QML import in the view tests relies on.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_SearchPlugin)

using namespace tanvo;

namespace {

// Fixed and in UTC, so that neither the day of the run nor the machine's time zone changes an
// order or a date text.
const QDateTime base(QDate(2026, 4, 1), QTime(9, 0), Qt::UTC);

// Every meeting is created at `base`, so only the update time tells them apart by age. The offset
// may be negative: -100 makes a record older than all those with offsets from 0 up. An empty title
// is allowed and is how the "Untitled meeting" cases are built.
std::shared_ptr<Meeting> meeting(const QString& title, int minutesAfterBase)
{
    auto record = Meeting::create(QUuid::createUuid(), title, base, std::nullopt, MeetingStatus::completed, {}, QString(), {});
    record->setUpdatedAt(base.addSecs(60 * minutesAfterBase));
    return record;
}

QStringList titles(const GlobalSearchSection& section)
{
    QStringList list;
    for (const auto& row : section.rows)
        list.append(row.title);
    return list;
}

// Returns a pointer into the caller's list, or null when no section has that title. The pointer is
// good only while the list lives; a list returned by a call inside the same expression lasts just
// to the end of that full expression, which is enough when `titles` copies the texts out there.
const GlobalSearchSection* find(const QList<GlobalSearchSection>& sections, const QString& title)
{
    for (const auto& section : sections)
        if (section.title == title)
            return &section;
    return nullptr;
}

// Runs the event loop until `condition` holds or `timeoutMs` pass (QTRY_* would only return
// from the test body on a timeout, which GoogleTest does not see as a failure).
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 10000)
{
    // A timeout shows only as a false return, so each caller has to wrap the call in EXPECT_TRUE
    // or ASSERT_TRUE for it to fail the test.
    return test::waitUntil(condition, timeoutMs);
}

// A function-local static, because a Qt message handler is a plain function pointer and cannot
// capture a list of the fixture's. It is shared by all tests of the process, so `QmlFixture`
// empties it before it installs the handler.
QStringList& warnings()
{
    static QStringList list;
    return list;
}

// Keeps warnings and worse that mention a resource path or QML, and drops everything else. Nothing
// is passed on to the default handler, so while a `QmlFixture` is alive Qt's messages are not
// printed either.
void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && (message.contains(u"qrc:/") || message.contains(u"QML")))
        warnings().append(message);
}

// Owns the engine and the window for one view and holds the process-wide message handler for its
// lifetime, so two of them must not overlap: the first one destroyed would put back the default
// handler under the other. Views from `load` belong to the caller and have to be deleted before
// the fixture goes, while the engine still exists.
struct QmlFixture {
    QQmlEngine engine;
    QQuickWindow window;
    QmlFixture()
    {
        warnings().clear();
        qInstallMessageHandler(collect);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(800, 700);
    }
    ~QmlFixture() { qInstallMessageHandler(nullptr); }
    QQuickItem* load(const QByteArray& source)
    {
        QQmlComponent component(&engine);
        // The two imports are put in front so that a test passes only the element. The made-up URL
        // under `qrc:/` gives the inline document a base address, and it also makes warnings
        // raised in it carry the text that `collect` looks for.
        component.setData("import QtQuick\nimport Tanvo.Views.Search\n" + source, QUrl(QStringLiteral("qrc:/test.qml")));
        // A document that fails to compile reports its errors here without ending the function;
        // `create` then gives null, and so does `load`. Callers therefore assert on the returned
        // item before they use it.
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (item) {
            // This sets the visual parent only, not QObject ownership, which is why the tests
            // delete the view themselves. A content item does not resize its children, so the size
            // of the window is repeated by hand on the next line.
            item->setParentItem(window.contentItem());
            item->setSize(QSizeF(800, 700));
        }
        return item;
    }
};

// Walks the visual tree rather than the QObject tree, because items made by repeaters and views
// are reached through `childItems` but need not be QObject descendants of the root. A parent is
// added before its children, and siblings follow in `childItems` order.
void collectItems(QQuickItem* root, const QString& name, QList<QQuickItem*>& found)
{
    if (!root)
        return;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem* child : root->childItems())
        collectItems(child, name, found);
}

// Searches afresh on each call, so a wait condition that calls it sees items created since the
// last turn. The pointers are plain and not tracked: fetch them again after anything that may
// rebuild the rows.
QList<QQuickItem*> items(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    collectItems(root, name, found);
    return found;
}

}  // namespace

// The cases fix what counts as equal. Case is ignored, and a match may run across a word break
// ("et rev"). An accent is significant, so "resume" does not find "résumé", yet a query spelled
// with separate combining accents (U+0301) does. "BUDGET" comes before "budget review" because it
// was updated at minute 2 and the other at minute 1.
TEST(GlobalSearchText, MatchingIsAPlainCaseInsensitiveSubstring)
{
    GlobalSearchRecords records;
    records.meetings = {meeting(QStringLiteral("budget review"), 1), meeting(QStringLiteral("BUDGET"), 2), meeting(QStringLiteral("résumé"), 3)};
    struct Case {
        const char* query;
        QStringList titles;
    };
    const Case cases[] = {
        {"Budget", {QStringLiteral("BUDGET"), QStringLiteral("budget review")}},
        {"resume", {}},
        {"et rev", {QStringLiteral("budget review")}},
        {"re\u0301sume\u0301", {QStringLiteral("résumé")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto sections = GlobalSearchResults::search(records, QString::fromUtf8(c.query), 8);
        const auto* meetings = find(sections, QStringLiteral("Meetings"));
        // A kind without hits has no section at all rather than an empty one, so null from `find`
        // stands for the empty list here.
        EXPECT_EQ(meetings ? titles(*meetings) : QStringList(), c.titles);
    }
}

// 7 and 20 have no common factor, so (i * 7) % 20 gives each minute from 0 to 19 exactly once. The
// order is therefore free of ties and differs from the order of insertion, which a search that did
// not sort would return.
TEST(GlobalSearchText, SectionsAreOrderedByRecencyAndCut)
{
    GlobalSearchRecords records;
    for (int i = 0; i < 20; ++i)
        records.meetings.append(meeting(QStringLiteral("Sync %1").arg(i), (i * 7) % 20));
    // This record matches by its transcript alone and, at minute -100, is the oldest of 21
    // matches. The cut to 8 leaves it out of the first search; the later query "sync plan" singles
    // it out, since no "Sync n" title contains that text.
    auto untitled = meeting(QString(), -100);
    untitled->setTranscript(QStringLiteral("we talked about the sync plan"));
    records.meetings.append(untitled);
    const auto sections = GlobalSearchResults::search(records, QStringLiteral("sync"), 8);
    ASSERT_EQ(sections.size(), 1);
    ASSERT_EQ(sections[0].rows.size(), 8);
    // Updated minutes (i * 7) % 20, newest first: 19 is i = 17, 18 is i = 14, ...
    EXPECT_EQ(sections[0].rows[0].title, QStringLiteral("Sync 17"));
    EXPECT_EQ(sections[0].rows[1].title, QStringLiteral("Sync 14"));
    EXPECT_EQ(sections[0].rows[0].destination.kindName(), QStringLiteral("meeting"));
    const auto all = GlobalSearchResults::search(records, QStringLiteral("sync plan"), 30);
    EXPECT_EQ(all[0].rows.value(0).title, QStringLiteral("Untitled meeting"));
    EXPECT_TRUE(all[0].rows.value(0).subtitle.endsWith(QStringLiteral("we talked about the sync plan")));
    EXPECT_EQ(GlobalSearchResults::matchCountText(1), QStringLiteral("1 match across your workspace"));
    EXPECT_EQ(GlobalSearchResults::matchCountText(8), QStringLiteral("8 matches across your workspace"));
}

TEST(GlobalSearchText, ActionItemsAndDecisionsFromMeetingLists)
{
    GlobalSearchRecords records;
    auto weekly = meeting(QStringLiteral("Weekly sync"), 1);
    ActionItem withAll = ActionItem::make(QStringLiteral("Send the deck"), QStringLiteral("Ana"));
    // Noon UTC is still 9 April in zones from UTC-12 up to just short of UTC+12, so the expected
    // "Apr 9, 2026" holds in whichever of those the text is formatted.
    withAll.dueDate = QDateTime(QDate(2026, 4, 9), QTime(12, 0), Qt::UTC);
    ActionItem done = ActionItem::make(QStringLiteral("Send invoices"));
    done.isCompleted = true;
    weekly->setActionItems({withAll, done});
    Decision decision = Decision::make(QStringLiteral("Send weekly"), false);
    // With no person set, the subtitle is only the part that names the meeting. Parts without a
    // value are left out together with their bullet.
    decision.madeBy = QString();
    weekly->setDecisions({decision});
    auto untitled = meeting(QString(), 2);
    untitled->setActionItems({ActionItem::make(QStringLiteral("Send notes"))});
    auto broken = meeting(QStringLiteral("Send off"), 3);
    // A list that cannot be parsed has to count as having no items. It must neither stop the
    // search nor hide the meeting, so the three action rows come from the other two meetings
    // alone.
    broken->setActionItemsJSON(QStringLiteral("[{oops"));
    records.meetings = {weekly, untitled, broken};

    const auto sections = GlobalSearchResults::search(records, QStringLiteral("send"), 8);
    const auto* actions = find(sections, QStringLiteral("Action Items"));
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->rows.size(), 3);
    // The items of "Weekly sync" come first although it is the oldest of the three meetings:
    // action items follow the order of the records, not their update times.
    EXPECT_EQ(actions->rows[0].subtitle, QStringLiteral("Ana • from Weekly sync • due Apr 9, 2026"));
    EXPECT_EQ(actions->rows[0].icon, QStringLiteral("circle"));
    EXPECT_EQ(actions->rows[1].icon, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(actions->rows[1].subtitle, QStringLiteral("from Weekly sync"));
    // "Send notes" has no assignee and no due date, and its meeting has no title, so nothing is
    // left to show. The placeholder "Untitled meeting" is not used in a "from" text.
    EXPECT_EQ(actions->rows[2].subtitle, QString());
    // An action item is opened through its meeting: the destination says "actionItem", but the
    // identifier is the id of the meeting that holds the list.
    EXPECT_EQ(actions->rows[0].destination.identifier, uuidText(weekly->id()));
    EXPECT_EQ(actions->rows[0].destination.kindName(), QStringLiteral("actionItem"));
    const auto* decisions = find(sections, QStringLiteral("Decisions"));
    ASSERT_TRUE(decisions);
    EXPECT_EQ(decisions->rows[0].subtitle, QStringLiteral("from Weekly sync"));
    // The meeting with the broken list is still found by its title.
    EXPECT_TRUE(titles(*find(sections, QStringLiteral("Meetings"))).contains(QStringLiteral("Send off")));

    // The cut keeps the first items in meeting order, not the newest.
    EXPECT_EQ(titles(*find(GlobalSearchResults::search(records, QStringLiteral("send"), 2), QStringLiteral("Action Items"))),
              (QStringList{QStringLiteral("Send the deck"), QStringLiteral("Send invoices")}));
}

TEST(GlobalSearchText, MeetingExcerptsShowTheSpeakersNamesWithoutBoldMarks)
{
    auto renamed = meeting(QStringLiteral("Weekly sync"), 1);
    renamed->setTranscript(QStringLiteral("**Speaker A:** the budget is fine\n\n**You:** agreed"));
    // The name to show comes first and the label it replaces second. "Ravi" occurs nowhere in the
    // stored transcript, so the second case passes only if matching runs over the text with the
    // names already put in.
    renamed->setSpeakerLabel(QStringLiteral("Ravi Kumar"), QStringLiteral("Speaker A"));
    GlobalSearchRecords records;
    records.meetings = {renamed};
    struct Case {
        const char* query;
        const char* excerpt;
    };
    // Found by the text and by the name the speaker was given; each line feed of the excerpt is a space.
    const Case cases[] = {
        {"budget", "Ravi Kumar: the budget is fine  You: agreed"},
        {"ravi", "Ravi Kumar: the budget is fine  You: agreed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto sections = GlobalSearchResults::search(records, QString::fromUtf8(c.query), 8);
        const auto* meetings = find(sections, QStringLiteral("Meetings"));
        ASSERT_TRUE(meetings);
        const QString subtitle = meetings->rows.value(0).subtitle;
        EXPECT_TRUE(subtitle.endsWith(QString::fromUtf8(c.excerpt))) << subtitle.toStdString();
        EXPECT_FALSE(subtitle.contains(QStringLiteral("**")));
        EXPECT_FALSE(subtitle.contains(QStringLiteral("Speaker A")));
    }
}

// A store read in parts, each part into a collector of its own, gives what one collector shown
// every record gives: for every way of cutting the lists into parts, and cuts of one and of many.
TEST(GlobalSearchText, CollectorsOfPartsMergeIntoTheWholeSearch)
{
    // Sizes are chosen so that the cuts fall differently in each kind: 30 meetings, 44 action
    // items, 72 decisions and 12 commitments. With a limit of 40, meetings and commitments are
    // shown whole while the other two kinds are still cut.
    GlobalSearchRecords records;
    for (int i = 0; i < 30; ++i) {
        // Equal update times in threes, so that the store's order decides ties.
        auto record = meeting(QStringLiteral("Plan %1").arg(i), i / 3);
        ActionItem item = ActionItem::make(QStringLiteral("Plan task %1").arg(i));
        // Every fourth meeting has no action items and every fifth no decisions; the others hold
        // two and three equal ones. Parts of the same size thus bring in unequal numbers of rows,
        // and several rows of one meeting must stay together and be counted singly, not folded as
        // duplicates.
        record->setActionItems(i % 4 == 0 ? QList<ActionItem>{} : QList<ActionItem>{item, item});
        Decision decision = Decision::make(QStringLiteral("Plan decision %1").arg(i), false);
        record->setDecisions(i % 5 == 0 ? QList<Decision>{} : QList<Decision>{decision, decision, decision});
        records.meetings.append(record);
    }
    for (int i = 0; i < 12; ++i) {
        auto commitment = Commitment::make(QUuid::createUuid(), QStringLiteral("Plan the launch %1").arg(i), QString(), QString());
        // Only four different times for twelve commitments, 0 to 3 minutes, so ties have to be
        // settled by place here too.
        commitment->setUtteredAt(base.addSecs(60 * (i % 4)));
        records.commitments.append(commitment);
    }
    // Flattens a result into one text per row, so that a single comparison covers the order of
    // sections, the order of rows and their texts. Icons and destinations are not part of it.
    const auto rowsOf = [](const QList<GlobalSearchSection>& sections) {
        QStringList rows;
        for (const auto& section : sections)
            for (const auto& row : section.rows)
                rows.append(section.title + u'|' + row.title + u'|' + row.subtitle);
        return rows;
    };
    for (const int limit : {1, 5, 8, 40}) {
        const QStringList whole = rowsOf(GlobalSearchResults::search(records, QStringLiteral("plan"), limit));
        for (const int partSize : {1, 4, 7, 30}) {
            SCOPED_TRACE(QStringLiteral("limit %1, parts of %2").arg(limit).arg(partSize).toStdString());
            GlobalSearchCollector merged(QStringLiteral("plan"), limit);
            // A place is the number of the part and the index within it, which together restore
            // the order of the whole list. With parts of 7, record 16 is in the part that starts
            // at 14, so its place is part 2, index 2.
            for (qsizetype start = 0, part = 0; start < records.meetings.size(); start += partSize, ++part) {
                GlobalSearchCollector collector(QStringLiteral("plan"), limit);
                for (qsizetype i = start; i < std::min(records.meetings.size(), start + partSize); ++i)
                    collector.addMeeting(records.meetings[i], GlobalSearchPlace{int(part), i - start});
                // Commitments are cut at the same starts as the meetings, and the loop for a part
                // past their end does nothing: with parts of 7 they fill part 0 (0 to 6) and part
                // 1 (7 to 11). The outer loop runs over the meetings, so all commitments are
                // reached only while there are at least as many meetings.
                for (qsizetype i = start; i < std::min(records.commitments.size(), start + partSize); ++i)
                    collector.addCommitment(records.commitments[i], GlobalSearchPlace{int(part), i - start});
                // Each part has already been cut to the limit by itself when it is merged, so what
                // the merged collector keeps must not depend on rows a part has dropped. The
                // collector is moved from and not used again.
                merged.merge(std::move(collector));
            }
            EXPECT_EQ(rowsOf(merged.sections()), whole);
        }
    }
}

// A commitment the analysis took from a meeting's transcript names its promiser by the name the
// user gave that speaker of that meeting: found by it, shown with it, in a search of records in
// one go, of a store read in parts (commitments after every meeting) and of the store itself.
TEST(GlobalSearchText, CommitmentsReadByTheirMeetingsSpeakerNames)
{
    // Both meetings have a "Speaker A", but only this one gives the label a name. The pair shows
    // that a name is looked up by meeting and label together and does not leak into "Kickoff".
    auto named = meeting(QStringLiteral("Weekly sync"), 1);
    named->setTranscript(QStringLiteral("**Speaker A:** I'll send the deck."));
    named->setSpeakerLabel(QStringLiteral("Priya Shah"), QStringLiteral("Speaker A"));
    auto other = meeting(QStringLiteral("Kickoff"), 2);
    // The promiser is stored as the raw label "Speaker A" in both commitments. The meeting id is
    // the link through which the label can be read as a name; the meeting title is only text for
    // the row.
    const auto promise = [](const QString& text, const std::shared_ptr<Meeting>& from, int minutes) {
        auto commitment = Commitment::make(QUuid::createUuid(), text, QStringLiteral("Speaker A"), QString());
        commitment->setMeetingId(from->id());
        commitment->setMeetingTitle(from->title());
        commitment->setUtteredAt(base.addSecs(60 * minutes));
        return commitment;
    };
    GlobalSearchRecords records;
    records.meetings = {named, other};
    records.commitments = {promise(QStringLiteral("Send the deck"), named, 2), promise(QStringLiteral("Book the room"), other, 1)};
    const auto commitmentRows = [](const QList<GlobalSearchSection>& sections) {
        QStringList rows;
        if (const auto* section = find(sections, QStringLiteral("Commitments")))
            for (const auto& row : section->rows)
                rows.append(row.title + u'|' + row.subtitle);
        return rows;
    };
    const struct {
        const char* query;
        QStringList rows;
    } cases[] = {
        {"priya", {QStringLiteral("Send the deck|by Priya Shah • from Weekly sync • Pending")}},
        {"speaker a", {QStringLiteral("Book the room|by Speaker A • from Kickoff • Pending")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const QString query = QString::fromUtf8(c.query);
        EXPECT_EQ(commitmentRows(GlobalSearchResults::search(records, query, 8)), c.rows);
        // The meetings first, then each commitment in a part of its own that knows their names.
        GlobalSearchCollector merged(query, 8);
        for (qsizetype i = 0; i < records.meetings.size(); ++i)
            merged.addMeeting(records.meetings[i], GlobalSearchPlace{0, i});
        for (qsizetype i = 0; i < records.commitments.size(); ++i) {
            // The names are taken from the collector that has seen the meetings, so all meetings
            // have to be added before the first commitment. A part built without them would know
            // only the raw label.
            GlobalSearchCollector part(query, 8, merged.speakerNames());
            part.addCommitment(records.commitments[i], GlobalSearchPlace{int(i), 0});
            merged.merge(std::move(part));
        }
        EXPECT_EQ(commitmentRows(merged.sections()), c.rows);
    }

    // The store's search, as the sidebar's search field runs it.
    test::StoreFixture store;
    for (const auto& record : records.meetings)
        store.insert(record);
    for (const auto& record : records.commitments)
        store.insert(record);
    // The model's search reads the store file, so records that were only inserted would not be
    // found.
    store.context().save();
    MacGlobalSearchViewModel model;
    model.setContext(&store.context());
    model.setQuery(QStringLiteral("priya"));
    // `setQuery` marks the model as computing before it returns, so this wait cannot end before
    // the search has begun.
    ASSERT_TRUE(waitUntil([&] { return !model.isComputing(); }));
    EXPECT_EQ(commitmentRows(model.sectionList()), cases[0].rows);
}

// Shared rules for the row texts: an empty title gets a placeholder for its kind, and empty parts
// of the subtitle vanish with their bullets. The order of parts differs by kind: a client shows
// the company before the mail address, a contact the address first.
TEST(GlobalSearchText, RowTextsOfEveryKind)
{
    auto project = Project::make(QUuid::createUuid(), QString(), std::nullopt, QStringLiteral("Acme"), QString(), QString());
    project->setProjectType(QStringLiteral("Retainer"));
    project->setProjectDescription(QStringLiteral("Rollout of the portal"));
    const GlobalSearchRow projectRow = GlobalSearchResults::projectRow(*project, QStringLiteral("portal"));
    EXPECT_EQ(projectRow.title, QStringLiteral("Untitled project"));
    EXPECT_EQ(projectRow.subtitle, QStringLiteral("Client: Acme • Retainer • Rollout of the portal"));
    EXPECT_EQ(projectRow.icon, QStringLiteral("folder.fill"));
    EXPECT_EQ(projectRow.tint, QStringLiteral("8B5CF6"));

    auto note = MosswickNote::make(QUuid::createUuid(), QString(), QString(130, QLatin1Char('a')), base, base, {}, false);
    // The query occurs nowhere in the note, so there is no excerpt and the row falls back to the
    // start of the body: 120 of its 130 characters, without an ellipsis.
    EXPECT_EQ(GlobalSearchResults::noteRow(*note, QStringLiteral("zzz")).subtitle, QString(120, QLatin1Char('a')));
    EXPECT_EQ(GlobalSearchResults::noteRow(*note, QStringLiteral("zzz")).title, QStringLiteral("Untitled note"));

    struct CountCase {
        qint64 count;
        QString subtitle;
    };
    // A count of 0 leaves the part out instead of showing "0 meetings", and 1 takes the singular.
    for (const CountCase& c : {CountCase{0, QStringLiteral("Acme • a@b.c")}, CountCase{1, QStringLiteral("Acme • a@b.c • 1 meeting")},
                               CountCase{2, QStringLiteral("Acme • a@b.c • 2 meetings")}}) {
        auto client = Client::create(QStringLiteral("Ada"), QStringLiteral("a@b.c"), QStringLiteral("Acme"), QString());
        client->setMeetingCount(c.count);
        EXPECT_EQ(GlobalSearchResults::clientRow(*client).subtitle, c.subtitle);
    }
    auto contact = Contact::create(QStringLiteral("Bo"), QStringLiteral("b@c.d"), QString(), QStringLiteral("Initech"), QStringLiteral("manual"));
    EXPECT_EQ(GlobalSearchResults::contactRow(*contact).subtitle, QStringLiteral("b@c.d • Initech"));

    auto commitment = Commitment::make(QUuid::createUuid(), QString(), QString(), QString());
    // A status text that is not known reads as "Pending", so an odd value in the store still gives
    // a usable row.
    commitment->setStatusRaw(QStringLiteral("someday"));
    EXPECT_EQ(GlobalSearchResults::commitmentRow(*commitment, {}).subtitle, QStringLiteral("Pending"));
    commitment->setStatusRaw(QStringLiteral("fulfilled"));
    commitment->setFromPerson(QStringLiteral("Ana"));
    EXPECT_EQ(GlobalSearchResults::commitmentRow(*commitment, {}).subtitle, QStringLiteral("by Ana • Fulfilled"));
}

TEST(GlobalSearchText, Excerpts)
{
    const QString longText = QString(100, QLatin1Char('x')) + QStringLiteral(" NEEDLE ") + QString(100, QLatin1Char('y'));
    // The needle starts at index 101 of the 208 characters. Sixty characters are kept on each
    // side, the neighbouring space included, so both ends are cut and each gets one ellipsis: 1 +
    // 60 + 6 + 60 + 1 = 128.
    const auto middle = GlobalSearchResults::matchExcerpt(longText, QStringLiteral("needle"));
    ASSERT_TRUE(middle);
    EXPECT_TRUE(middle->startsWith(QChar(0x2026)));
    EXPECT_TRUE(middle->endsWith(QChar(0x2026)));
    EXPECT_EQ(middle->size(), 2 + 60 + 6 + 60 - 0);
    // Line breaks become spaces and the outer blanks are trimmed. The text is short enough to be
    // shown whole, so no ellipsis is added.
    EXPECT_EQ(GlobalSearchResults::matchExcerpt(QStringLiteral("  line one\nneedle\nline  "), QStringLiteral("NEEDLE")),
              QStringLiteral("line one needle line"));
    // No match gives an empty optional, not an empty string, so a caller can tell when to fall
    // back to another text.
    EXPECT_FALSE(GlobalSearchResults::matchExcerpt(QStringLiteral("nothing"), QStringLiteral("needle")));
}

TEST(GlobalSearchView, LoadsWithRecordsAndHandsOverTheClickedDestination)
{
    test::StoreFixture store;
    auto sync = meeting(QStringLiteral("Roadmap sync"), 1);
    store.insert(sync);
    store.insert(Client::create(QStringLiteral("Roadmap Partners"), QString(), QString(), QString()));
    store.context().save();

    QmlFixture qml;
    QQuickItem* view = qml.load("MacGlobalSearchView { query: \"roadmap\" }");
    ASSERT_TRUE(view);
    // The string form is needed because the signal is declared in QML and has no C++ member
    // pointer. The spy has to exist before the click.
    QSignalSpy selected(view, SIGNAL(selected(QString, QString)));
    // The store file is searched on a worker.
    ASSERT_TRUE(waitUntil([&] { return items(view, QStringLiteral("searchResultRow")).size() == 2; }));
    const auto rows = items(view, QStringLiteral("searchResultRow"));
    EXPECT_EQ(items(view, QStringLiteral("matchCount")).value(0)->property("text").toString(),
              QStringLiteral("2 matches across your workspace"));
    QStringList sectionTitles;
    for (QQuickItem* title : items(view, QStringLiteral("sectionTitle")))
        sectionTitles.append(title->property("text").toString());
    // The view shows the titles in capitals, and meetings stay ahead of clients whatever the age
    // of their records.
    EXPECT_EQ(sectionTitles, (QStringList{QStringLiteral("MEETINGS"), QStringLiteral("CLIENTS")}));
    // Calls the row by name instead of sending a mouse event, so no position has to be worked out.
    // Row and test share a thread, so the call is direct and `selected` has been emitted when it
    // returns.
    QMetaObject::invokeMethod(rows[0], "clicked");
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toString(), QStringLiteral("meeting"));
    EXPECT_EQ(selected[0][1].toString(), uuidText(sync->id()));

    // A saved change shows up without a new query; a query that finds nothing shows the empty state.
    store.insert(Project::make(QUuid::createUuid(), QStringLiteral("Roadmap 2027"), std::nullopt, QString(), QString(), QString()));
    store.context().save();
    EXPECT_TRUE(waitUntil([&] { return items(view, QStringLiteral("searchResultRow")).size() == 3; }));
    view->setProperty("query", QStringLiteral("zebra"));
    ASSERT_TRUE(waitUntil([&] { return items(view, QStringLiteral("noMatches")).value(0)->isVisible(); }));
    EXPECT_TRUE(items(view, QStringLiteral("searchResultRow")).isEmpty());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
    // The view has no QObject parent. Deleting it here ends its bindings and its use of the
    // context while the engine and the store, both destroyed later, are still there.
    delete view;
}

TEST(GlobalSearchViewModel, TheLatestQueryWinsOverSearchesStillRunning)
{
    test::StoreFixture store;
    for (const char* title : {"Budget review", "Hiring debrief", "Budget follow-up"})
        store.insert(meeting(QString::fromUtf8(title), 1));
    store.context().save();
    MacGlobalSearchViewModel model;
    model.setContext(&store.context());
    // Two changes are expected for all five texts: to true with the first and to false after the
    // last. A search that replaces a running one must not make the flag flicker between them.
    QSignalSpy computing(&model, &MacGlobalSearchViewModel::isComputingChanged);
    // Typed key by key: each text starts a search and stops the one before.
    for (const char* text : {"h", "hi", "b", "bu", "budget"})
        model.setQuery(QString::fromUtf8(text));
    EXPECT_TRUE(model.isComputing());
    ASSERT_TRUE(waitUntil([&] { return !model.isComputing(); }));
    ASSERT_EQ(model.sectionList().size(), 1);
    // The count tells which query the result belongs to. "h" and "hi" would give one meeting, and
    // "b" three, since "debrief" contains a b too; "budget" gives two.
    EXPECT_EQ(titles(model.sectionList()[0]).size(), 2);
    EXPECT_EQ(computing.count(), 2);
    // An emptied query shows nothing at once.
    model.setQuery(QString());
    EXPECT_FALSE(model.isComputing());
    EXPECT_TRUE(model.hasNoHits());
    QTest::qWait(100);  // and stays so: no result of the searches before lands later
    EXPECT_TRUE(model.hasNoHits());
}

// The page takes new results a section a turn: the first section comes with the results; a
// section of the earlier results that is in the new ones keeps its place and rows until its
// turn, one that is not leaves at once; in the end the page shows exactly the new sections.
TEST(GlobalSearchViewModel, ResultsReachThePageASectionATurn)
{
    test::StoreFixture store;
    store.insert(meeting(QStringLiteral("Roadmap sync"), 1));
    store.insert(meeting(QStringLiteral("Roadmap review"), 2));
    store.insert(Client::create(QStringLiteral("Roadmap Partners"), QString(), QString(), QString()));
    store.insert(Project::make(QUuid::createUuid(), QStringLiteral("Roadmap 2027"), std::nullopt, QString(), QString(), QString()));
    // Matches "review" but not "roadmap", while "Roadmap 2027" is the reverse. Both queries
    // therefore have a Projects section, each with a different row, and that is what makes the
    // change of rows within a kept section visible.
    store.insert(Project::make(QUuid::createUuid(), QStringLiteral("Review board"), std::nullopt, QString(), QString(), QString()));
    store.context().save();
    MacGlobalSearchViewModel model;
    model.setContext(&store.context());
    // The list the page is bound to. It lags behind `sections()`, which holds the complete latest
    // result as soon as it is delivered.
    KeyedRowsModel& shown = *model.shownSections();
    const auto shownTitles = [&] {
        QStringList out;
        for (const QVariantMap& row : shown.rows())
            out.append(row.value("title").toString());
        return out;
    };
    // True once the page has caught up: the same number of sections, and each equal in its place
    // with all its fields, not just its title.
    const auto allShown = [&] {
        const QVariantList latest = model.sections();
        if (latest.size() != shown.count())
            return false;
        for (qsizetype i = 0; i < latest.size(); ++i) {
            if (latest[i].toMap() != shown.rows()[i])
                return false;
        }
        return true;
    };
    QList<QStringList> atDelivery;
    // Connected without a context object, so the lambda runs directly inside the signal and
    // records what the page shows at the very moment of delivery. Looking after the wait would
    // also count sections added in later turns.
    QObject::connect(&model, &MacGlobalSearchViewModel::sectionsChanged, [&] { atDelivery.append(shownTitles()); });

    model.setQuery(QStringLiteral("roadmap"));
    ASSERT_TRUE(waitUntil([&] { return !model.isComputing(); }));
    ASSERT_EQ(model.sectionList().size(), 3);
    ASSERT_EQ(atDelivery.size(), 1);
    EXPECT_EQ(atDelivery[0], QStringList{model.sectionList()[0].title}) << "one section with the results";
    ASSERT_TRUE(waitUntil(allShown));
    // A copy of the row, kept to be compared once the next results have arrived.
    const QVariantMap projectsBefore = shown.get(shown.indexOfKey(QStringLiteral("Projects")));

    // "review": the client section leaves at once; the projects keep their earlier rows until
    // their turn.
    atDelivery.clear();
    model.setQuery(QStringLiteral("review"));
    ASSERT_TRUE(waitUntil([&] { return !model.isComputing(); }));
    ASSERT_EQ(atDelivery.size(), 1);
    EXPECT_EQ(atDelivery[0], (QStringList{QStringLiteral("Meetings"), QStringLiteral("Projects")}));
    // Meetings is first and took its new rows with the delivery. Projects, second, still holds
    // "Roadmap 2027" here and changes to "Review board" only in its own turn, which the later
    // inequality shows.
    EXPECT_EQ(shown.get(1), projectsBefore);
    ASSERT_TRUE(waitUntil(allShown));
    EXPECT_NE(shown.get(1), projectsBefore);

    model.setQuery(QString());
    EXPECT_EQ(shown.count(), 0) << "an emptied query shows nothing at once";
}

namespace {

// Builds the chain from store to palette out of real services. Each service gets functions that
// look up what it depends on when called, and these capture `this`, so the fixture has to stay
// where it was made. The members are declared in order of dependence and destroyed in reverse: the
// palette goes before the service it points to, and the store goes last.
struct PaletteFixture {
    PaletteFixture()
    {
        vectors = std::make_unique<VectorDBService>(std::make_shared<SentenceEmbedder>(),
                                                    [this]() -> DataContext& { return store.context(); });
        documents = std::make_unique<MacPDFIndexService>([this]() -> VectorDBService& { return *vectors; },
                                                         [this]() -> UserDefaults& { return store.defaults; },
                                                         test::makeTemporaryFolder(QStringLiteral("docs")));
        search = std::make_unique<MacGlobalSearchService>(MacGlobalSearchService::Dependencies{
            [this]() -> VectorDBService& { return *vectors; }, [this]() -> UserDefaults& { return store.defaults; },
            [this]() -> MacPDFIndexService& { return *documents; }, {}});
        search->setModelContext(&store.context());
        palette.setSearchService(search.get());
    }
    // Counts the searches that reached the vector store by their log lines, since the palette's
    // own state does not tell one search from several. The capture has to be started before the
    // first keystroke.
    int searchCount(const LogCapture& log) const
    {
        int count = 0;
        for (const QString& line : log.lines())
            count += line.contains(QStringLiteral("VectorDB Hybrid Search")) ? 1 : 0;
        return count;
    }

    test::StoreFixture store;
    std::unique_ptr<VectorDBService> vectors;
    std::unique_ptr<MacPDFIndexService> documents;
    std::unique_ptr<MacGlobalSearchService> search;
    MacGlobalSemanticPaletteViewModel palette;
};

}  // namespace

TEST(SemanticPalette, DebouncedSearchGroupsHitsByTheirBestKind)
{
    PaletteFixture fixture;
    auto note = MosswickNote::make(QUuid::createUuid(), QStringLiteral("Hiring plan"), QString(), base, base, {}, false);
    auto sync = meeting(QStringLiteral("Hiring sync"), 1);
    fixture.store.insert(note);
    fixture.store.insert(sync);
    fixture.store.context().save();
    // The prefix of a document's id gives its kind and the rest names the record, so the three
    // documents come back as hits of three kinds and form three groups.
    fixture.vectors->addDocument(QStringLiteral("hiring two engineers for the platform team"), QStringLiteral("note:") + uuidText(note->id()));
    fixture.vectors->addDocument(QStringLiteral("hiring engineers discussed"), QStringLiteral("meeting:") + uuidText(sync->id()));
    fixture.vectors->addDocument(QStringLiteral("Page 3:\nhiring engineers budget"), QStringLiteral("pdf:DOC"));

    EXPECT_EQ(fixture.palette.resultsState(), QStringLiteral("examples"));
    LogCapture log;
    for (const char* text : {"h", "hi", "hir", "hiri", " hiring engineers \n"}) {
        // Keystrokes with a turn of the event loop between them and no pause: however slowly a
        // loaded machine runs, none is as far from the one before as the debounce.
        fixture.palette.setQuery(QString::fromUtf8(text));
        QCoreApplication::processEvents();
    }
    // The flag is already true while the debounce is pending, before any search has run, so
    // waiting for it to turn false covers both the delay and the search.
    EXPECT_TRUE(fixture.palette.isSearching());
    EXPECT_EQ(fixture.palette.resultsState(), QStringLiteral("results"));
    ASSERT_TRUE(waitUntil([&] { return !fixture.palette.isSearching(); }));
    EXPECT_EQ(fixture.searchCount(log), 1);
    // The leading blank of the typed text is gone from the query. The expected text leaves out the
    // closing quote, so only the start of the logged query is checked.
    EXPECT_TRUE(log.contains(QStringLiteral("Query='hiring engineers")));

    const QList<MacUnifiedSearchHit>& hits = fixture.palette.hits();
    ASSERT_EQ(hits.size(), 3);
    // The best hit is highlighted without any key press, so submitting straight away picks it. No
    // fixed kind is expected for it here; the checks derive its section and destination from the
    // hit itself.
    EXPECT_EQ(fixture.palette.selectedHitID(), hits[0].id());
    const QVariantList groups = fixture.palette.groups();
    EXPECT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].toMap().value("section").toString(), MacGlobalSemanticPaletteViewModel::sectionTitle(hits[0]).toUpper());
    EXPECT_TRUE(groups[0].toMap().value("hits").toList()[0].toMap().value("isSelected").toBool());

    QSignalSpy picked(&fixture.palette, &MacGlobalSemanticPaletteViewModel::picked);
    // Three ways to the same signal: the highlighted hit, a hit given by its id, and closing.
    // Closing also emits `picked`, with an empty kind, so a receiver has to treat that as a choice
    // of nothing.
    fixture.palette.submitSelection();
    fixture.palette.pick(QStringLiteral("pdf:DOC"));
    fixture.palette.close();
    ASSERT_EQ(picked.count(), 3);
    EXPECT_EQ(picked[0][0].toString(), MacGlobalSemanticPaletteViewModel::destination(hits[0]).kindName());
    EXPECT_EQ(picked[1][0].toString(), QStringLiteral("pdf"));
    EXPECT_EQ(picked[1][1].toString(), QStringLiteral("DOC"));
    EXPECT_EQ(picked[2][0].toString(), QString());

    // Clearing the field while a search waits drops it: examples at once, no search later.
    fixture.palette.setQuery(QStringLiteral("budget"));
    fixture.palette.setQuery(QStringLiteral("  \n"));
    EXPECT_FALSE(fixture.palette.isSearching());
    EXPECT_TRUE(fixture.palette.hits().isEmpty());
    EXPECT_EQ(fixture.palette.resultsState(), QStringLiteral("examples"));
    // Gives a search that was not dropped the time to show up in the log; the count must still be
    // the one from before.
    QTest::qWait(300);
    EXPECT_EQ(fixture.searchCount(log), 1);
    // With no hits nothing is highlighted, and submitting emits nothing, unlike `close`.
    fixture.palette.submitSelection();
    EXPECT_EQ(picked.count(), 3);
}

TEST(SemanticPalette, RowTextsAndTheUnavailableState)
{
    MacUnifiedSearchHit pdf;
    pdf.kind = MacUnifiedSearchHit::Kind::pdf;
    pdf.title = QStringLiteral("Contract");
    pdf.page = 3;
    EXPECT_EQ(MacGlobalSemanticPaletteViewModel::hitTitle(pdf), QStringLiteral("Contract — Page 3"));
    // The page is optional: without one the title stands alone, with no dash left behind.
    pdf.page.reset();
    EXPECT_EQ(MacGlobalSemanticPaletteViewModel::hitTitle(pdf), QStringLiteral("Contract"));
    MacUnifiedSearchHit meetingHit;
    meetingHit.snippet = QStringLiteral("snippet");
    EXPECT_EQ(MacGlobalSemanticPaletteViewModel::hitSubtitle(meetingHit), QStringLiteral("snippet"));
    struct ScoreCase {
        double score;
        const char* text;
    };
    // Rounded to the nearest whole percent, not cut off: 87.4 becomes 87 and 87.5 becomes 88. Both
    // 0.875 and 0.25 are exact in binary, so the half-way case is a true one.
    for (const ScoreCase& c : {ScoreCase{0.874, "87%"}, ScoreCase{0.875, "88%"}, ScoreCase{0.25, "25%"}})
        EXPECT_EQ(MacGlobalSemanticPaletteViewModel::scoreText(c.score), QString::fromLatin1(c.text));

    test::StoreFixture store;
    // A vector store without an embedder cannot search by meaning. The service is given this store
    // and none of its other dependencies.
    VectorDBService withoutModel(nullptr, [&]() -> DataContext& { return store.context(); });
    MacGlobalSearchService service(MacGlobalSearchService::Dependencies{[&]() -> VectorDBService& { return withoutModel; }, {}, {}, {}});
    MacGlobalSemanticPaletteViewModel palette;
    palette.setSearchService(&service);
    EXPECT_EQ(palette.resultsState(), QStringLiteral("unavailable"));
    palette.setQuery(QStringLiteral("anything"));
    EXPECT_EQ(palette.resultsState(), QStringLiteral("unavailable"));
    // The query is still accepted and the flag is set, yet the state stays "unavailable": it takes
    // precedence over both the examples and the results.
    EXPECT_TRUE(palette.isSearching());
}

TEST(SemanticPaletteView, LoadsOffscreenWithItsExamples)
{
    test::StoreFixture store;
    QmlFixture qml;
    QQuickItem* view = qml.load("MacGlobalSemanticPalette {}");
    ASSERT_TRUE(view);
    EXPECT_TRUE(waitUntil([&] { return items(view, QStringLiteral("paletteExample")).size() == 5; }))
        << items(view, QStringLiteral("paletteExample")).size() << " examples";
    auto* model = qvariant_cast<MacGlobalSemanticPaletteViewModel*>(view->property("paletteModel"));
    ASSERT_TRUE(model);
    QSignalSpy picked(view, SIGNAL(picked(QString, QString)));
    // Closes through the model rather than the view, so the signal counted below shows that the
    // view passes the model's `picked` on as its own.
    model->close();
    EXPECT_EQ(picked.count(), 1);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
    delete view;
}

// The header and the empty state show a long query by its start, on one line; the search itself
// uses the whole query.
TEST(GlobalSearchView, TheHeaderShortensALongQueryAndTheSearchUsesAllOfIt)
{
    // 13 characters and 67 more make exactly 80, the longest query shown whole. One more
    // character, in the fourth case, brings the cut and the ellipsis.
    const QString eighty = QStringLiteral("Roadmap sync ") + QString(67, u'r');
    struct Case {
        const char* name;
        QString query;
        QString shown;
    };
    const QList<Case> cases{
        {"a short query whole", QStringLiteral("roadmap"), QStringLiteral("roadmap")},
        {"line breaks as spaces", QStringLiteral("road\nmap\r\nsync"), QStringLiteral("road map  sync")},
        {"eighty characters whole", eighty, eighty},
        {"a longer one cut with an ellipsis", eighty + QStringLiteral("s"), eighty + QChar(0x2026)},
        {"emoji counted as characters", QString(100, u'a').replace(0, 2, QStringLiteral("👩‍👩‍👧‍👦")),
         QStringLiteral("👩‍👩‍👧‍👦") + QString(79, u'a') + QChar(0x2026)},
    };
    for (const Case& row : cases) {
        MacGlobalSearchViewModel model;
        model.setQuery(row.query);
        const QString quoted = QChar(0x201C) + row.shown + QChar(0x201D);
        EXPECT_EQ(model.quotedQuery(), quoted) << row.name;
        EXPECT_EQ(model.resultsLine(), QStringLiteral("Results for ") + quoted) << row.name;
        EXPECT_TRUE(model.noMatchesText().contains(quoted)) << row.name;
        EXPECT_EQ(model.query(), row.query) << row.name;
    }

    // Only the meeting that holds the whole query is found, not the one holding what is shown.
    test::StoreFixture store;
    // The query of 87 characters is in this title only. A search with the shortened text would
    // find both meetings, so a single row proves that the whole query was used.
    store.insert(meeting(eighty + QStringLiteral(" second half"), 1));
    store.insert(meeting(eighty, 2));
    store.context().save();
    QmlFixture qml;
    QQuickItem* view = qml.load("MacGlobalSearchView {}");
    ASSERT_TRUE(view);
    view->setProperty("query", eighty + QStringLiteral(" second"));
    ASSERT_TRUE(waitUntil([&] { return items(view, QStringLiteral("searchResultRow")).size() == 1; }));
    EXPECT_TRUE(items(view, QStringLiteral("resultsLine")).value(0)->property("text").toString().contains(QChar(0x2026)));

    // A pasted page of ten million characters: the header holds one short line.
    const QString pasted = QStringLiteral("Roadmap <b>&</b> ") + QString(10'000'000, u'x');
    view->setProperty("query", pasted);
    // The search has to go through with a query of ten million characters, hence a minute instead
    // of the usual ten seconds.
    ASSERT_TRUE(waitUntil([&] { return items(view, QStringLiteral("noMatches")).value(0)->isVisible(); }, 60000));
    QQuickItem* header = items(view, QStringLiteral("resultsLine")).value(0);
    ASSERT_TRUE(header);
    // The header is rich text with its own bold tag around the quoted query, so `<` and `&` of the
    // query have to be escaped or they would act as markup. A lone `>` does no harm and stays as
    // it is.
    EXPECT_TRUE(header->property("text").toString().startsWith(QStringLiteral("Results for <b>“Roadmap &lt;b>&amp;&lt;/b> xxx")));
    // Escaping happens after the cut and adds 10 characters here: 3 for each of two `<` and 4 for
    // the `&`. With the 80 shown, the quotes, tags and lead-in, that is a little over 110, well
    // under the bound.
    EXPECT_LT(header->property("text").toString().size(), 200);
    EXPECT_LE(header->property("lineCount").toInt(), 2);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
    delete view;
}
