// The object store over real SQLite files: round trips of every field type, identity, fetches
// that see pending changes, external bytes, relationships with their delete rules, rollback,
// change signals, a writer killed in the middle of saving, and saves written on the store's
// writer thread.
#include "store/DataContext.h"
#include "store/ModelContainer.h"
#include "store/StoreError.h"

#include "platform/SqliteDatabase.h"
#include "support/FullStore.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace tanvo;

namespace {

const RecordType& noteType();
const RecordType& sessionType();
const RecordType& messageType();

enum NoteField { Id, Title, Count, Score, Done, When, Maybe, Tags, Audio, Owner, Body };

class Note : public Record {
public:
    Note() : Record(noteType()) {}
    static const RecordType& schema() { return noteType(); }
    QString title() const { return textValue(Title); }
    void setTitle(const QString& title) { setValue(Title, title); }
    qint64 count() const { return integerValue(Count); }
    void setCount(qint64 count) { setValue(Count, count); }
};

class Session : public Record {
public:
    Session() : Record(sessionType()) {}
    static const RecordType& schema() { return sessionType(); }
};

class Message : public Record {
public:
    Message() : Record(messageType()) {}
    static const RecordType& schema() { return messageType(); }
};

const RecordType& noteType()
{
    static const RecordType type{
        QStringLiteral("Note"),
        {uuidField(QStringLiteral("id")), textField(QStringLiteral("title")), integerField(QStringLiteral("count"), 7),
         doubleField(QStringLiteral("score"), 0.5), boolField(QStringLiteral("done")), dateField(QStringLiteral("when")),
         optionalDateField(QStringLiteral("maybe")), textListField(QStringLiteral("tags")),
         bytesField(QStringLiteral("audio"), ExternalStorage), optionalUuidField(QStringLiteral("owner")),
         deferredTextField(QStringLiteral("body"), QStringLiteral("(none)"))},
        {},
        [] { return std::make_shared<Note>(); }};
    return type;
}

const RecordType& sessionType()
{
    static const RecordType type{
        QStringLiteral("Session"),
        {uuidField(QStringLiteral("id")), textField(QStringLiteral("title"))},
        {{QStringLiteral("messages"), QStringLiteral("Message"), true, DeleteRule::Cascade, QStringLiteral("session")}},
        [] { return std::make_shared<Session>(); }};
    return type;
}

const RecordType& messageType()
{
    static const RecordType type{
        QStringLiteral("Message"),
        {uuidField(QStringLiteral("id")), textField(QStringLiteral("text"))},
        {{QStringLiteral("session"), QStringLiteral("Session"), false, DeleteRule::Nullify, QStringLiteral("messages")}},
        [] { return std::make_shared<Message>(); }};
    return type;
}

StoreSchema testSchema()
{
    return StoreSchema{{&noteType(), &sessionType(), &messageType()}};
}

QString freshStorePath()
{
    return test::makeTemporaryFolder(QStringLiteral("store")) + QStringLiteral("/Test.store");
}

std::shared_ptr<Note> makeNote(const QString& title, qint64 count = 0)
{
    auto note = std::make_shared<Note>();
    note->setTitle(title);
    note->setCount(count);
    return note;
}

}  // namespace

TEST(DataContextStorage, EveryFieldTypeSurvivesReopen)
{
    const QString path = freshStorePath();
    const QUuid id = QUuid::createUuid();
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 250), QTimeZone::utc());
    {
        ModelContainer container(path, testSchema());
        auto note = makeNote(QStringLiteral("Ünïcode \"quoted\" 'text'"), 42);
        note->setValue(Id, id);
        note->setValue(Score, 2.25);
        note->setValue(Done, true);
        note->setValue(When, when);
        note->setValue(Tags, QStringList{QStringLiteral("a"), QStringLiteral("b,c")});
        note->setValue(Audio, QByteArray("", 0));
        container.mainContext().insert(note);
        container.mainContext().save();
    }
    ModelContainer reopened(path, testSchema());
    const auto notes = reopened.mainContext().fetch<Note>();
    ASSERT_EQ(notes.size(), 1);
    const Note& note = *notes.front();
    EXPECT_EQ(note.value(Id).toUuid(), id);
    EXPECT_EQ(note.title(), QStringLiteral("Ünïcode \"quoted\" 'text'"));
    EXPECT_EQ(note.count(), 42);
    EXPECT_DOUBLE_EQ(note.value(Score).toDouble(), 2.25);
    EXPECT_TRUE(note.value(Done).toBool());
    EXPECT_EQ(note.value(When).toDateTime(), when);
    EXPECT_FALSE(note.value(Maybe).isValid());
    EXPECT_FALSE(note.value(Owner).isValid());
    EXPECT_EQ(note.value(Tags).toStringList(), (QStringList{"a", "b,c"}));
    // Present but empty bytes stay present, and are not read until asked for.
    EXPECT_FALSE(note.isExternalLoaded(Audio));
    EXPECT_TRUE(note.isValuePresent(Audio));
    EXPECT_TRUE(note.value(Audio).isValid());
    EXPECT_TRUE(note.value(Audio).toByteArray().isEmpty());
}

TEST(DataContextStorage, ExternalBytesLoadLazilyAndCanBeCleared)
{
    ModelContainer container(freshStorePath(), testSchema());
    DataContext& context = container.mainContext();
    auto note = makeNote(QStringLiteral("with audio"));
    const QByteArray audio(100000, 'x');
    note->setValue(Audio, audio);
    context.insert(note);
    context.save();

    ModelContainer second(container.path(), testSchema());
    auto loaded = second.mainContext().fetch<Note>().front();
    EXPECT_FALSE(loaded->isExternalLoaded(Audio));
    EXPECT_EQ(loaded->value(Audio).toByteArray(), audio);

    loaded->setValue(Audio, QVariant());
    second.mainContext().save();
    ModelContainer third(container.path(), testSchema());
    EXPECT_FALSE(third.mainContext().fetch<Note>().front()->isValuePresent(Audio));
    SqliteDatabase raw(container.path());
    auto count = raw.prepare(QStringLiteral("SELECT COUNT(*) FROM \"_external\""));
    count.step();
    EXPECT_EQ(count.columnInt(0), 0);
}

// A deferred text is read on its first read, and everything a context does keeps it right:
// saves of other fields, edits of it, rollback, conditions on it, and deletion.
TEST(DataContextStorage, DeferredTextsLoadOnFirstReadAndStayRight)
{
    ModelContainer container(freshStorePath(), testSchema());
    const QString body = QString(20000, u'w') + QStringLiteral(" needle");
    {
        auto note = makeNote(QStringLiteral("long"));
        note->setValue(Body, body);
        container.mainContext().insert(note);
        container.mainContext().insert(makeNote(QStringLiteral("short")));
        container.mainContext().save();
    }
    ModelContainer second(container.path(), testSchema());
    DataContext& context = second.mainContext();
    const auto byTitle = [&](const QString& title) {
        return context.fetch<Note>(FetchDescriptor().whereEqual(QStringLiteral("title"), title)).value(0);
    };
    auto note = byTitle(QStringLiteral("long"));
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isExternalLoaded(Body));
    // Saving another field writes nothing over the unread text.
    note->setTitle(QStringLiteral("renamed"));
    context.save();
    EXPECT_FALSE(note->isExternalLoaded(Body));
    EXPECT_EQ(note->value(Body).toString(), body);
    EXPECT_EQ(byTitle(QStringLiteral("short"))->value(Body).toString(), QStringLiteral("(none)"));
    // Fetched again, the record is the same object; an edit rolled back reads the stored text.
    EXPECT_EQ(byTitle(QStringLiteral("renamed")), note);
    note->setValue(Body, QStringLiteral("draft"));
    context.rollback();
    EXPECT_EQ(note->value(Body).toString(), body);
    // Conditions on it see the stored text.
    FetchDescriptor containing;
    containing.where.append({QStringLiteral("body"), FieldCondition::Op::ContainsText, QStringLiteral("NEEDLE")});
    const auto found = context.fetch<Note>(containing);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front(), note);

    // A deleted record's unread text stays readable after the save.
    ModelContainer third(container.path(), testSchema());
    DataContext& other = third.mainContext();
    auto doomed = other.fetch<Note>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("renamed"))).value(0);
    ASSERT_TRUE(doomed);
    ASSERT_FALSE(doomed->isExternalLoaded(Body));
    other.remove(doomed);
    other.save();
    EXPECT_EQ(doomed->value(Body).toString(), body);
    EXPECT_EQ(other.fetchCount<Note>(), 1);
}

TEST(DataContextFetching, OneObjectPerRowAndPendingChangesCount)
{
    ModelContainer container(freshStorePath(), testSchema());
    DataContext& context = container.mainContext();
    for (int i = 0; i < 5; ++i)
        context.insert(makeNote(QStringLiteral("n%1").arg(i), i));
    context.save();

    const auto first = context.fetch<Note>(FetchDescriptor().orderBy(QStringLiteral("count")));
    const auto again = context.fetch<Note>(FetchDescriptor().orderBy(QStringLiteral("count")));
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first.front().get(), again.front().get());

    // Unsaved edits, inserts and deletes are what a fetch sees.
    first[0]->setCount(100);
    context.insert(makeNote(QStringLiteral("new"), -1));
    context.remove(first[4]);
    FetchDescriptor ordered;
    ordered.orderBy(QStringLiteral("count"));
    QStringList titles;
    for (const auto& note : context.fetch<Note>(ordered))
        titles.append(note->title());
    EXPECT_EQ(titles, (QStringList{"new", "n1", "n2", "n3", "n0"}));

    FetchDescriptor big;
    big.where.append({QStringLiteral("count"), FieldCondition::Op::GreaterOrEqual, qint64(3)});
    EXPECT_EQ(context.fetchCount<Note>(big), 2);  // n3 and the edited n0

    FetchDescriptor containing;
    containing.where.append({QStringLiteral("title"), FieldCondition::Op::ContainsText, QStringLiteral("N")});
    containing.limitTo(2).orderBy(QStringLiteral("title"), false);
    const auto limited = context.fetch<Note>(containing);
    ASSERT_EQ(limited.size(), 2);
    EXPECT_EQ(limited[0]->title(), QStringLiteral("new"));
}

// A walk that reads every row once, a part at a time, leaves the context knowing only the
// records still held: those keep their identity and their unsaved edits through it, and the
// others come back with their stored values when fetched again.
TEST(DataContextFetching, RecordsLetGoAreForgottenAndHeldOnesKeepTheirIdentity)
{
    constexpr int notes = 3000;
    const QString path = freshStorePath();
    {
        ModelContainer container(path, testSchema());
        DataContext& context = container.mainContext();
        for (int i = 0; i < notes; ++i)
            context.insert(makeNote(QStringLiteral("n%1").arg(i), i));
        context.save();

        const auto byCount = [&](qint64 count) {
            return context.fetch<Note>(FetchDescriptor().whereEqual(QStringLiteral("count"), count)).value(0);
        };
        const std::shared_ptr<Note> edited = byCount(10);
        const std::shared_ptr<Note> held = byCount(20);
        ASSERT_TRUE(edited && held);
        edited->setTitle(QStringLiteral("edited, not saved"));

        QList<qint64> rows;
        for (qint64 row = 1; row <= notes; ++row)
            rows.append(row);
        for (qsizetype first = 0; first < rows.size(); first += 100)
            EXPECT_EQ(context.fetchRows(Note::schema(), rows.mid(first, 100)).size(), 100);
        EXPECT_LT(context.identityEntryCount(), notes / 2);

        EXPECT_EQ(byCount(10).get(), edited.get());
        EXPECT_EQ(byCount(20).get(), held.get());
        EXPECT_EQ(byCount(10)->title(), QStringLiteral("edited, not saved"));
        EXPECT_TRUE(context.hasChanges(*edited));
        EXPECT_EQ(byCount(2999)->title(), QStringLiteral("n2999"));
        context.save();
    }

    ModelContainer reopened(path, testSchema());
    const auto stored = reopened.mainContext().fetch<Note>(FetchDescriptor().whereEqual(QStringLiteral("count"), qint64(10)));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front()->title(), QStringLiteral("edited, not saved"));
}

TEST(DataContextFetching, ValuesOfSomeFieldsFollowPendingChangesAndOrder)
{
    ModelContainer container(freshStorePath(), testSchema());
    DataContext& context = container.mainContext();
    for (int i = 0; i < 4; ++i)
        context.insert(makeNote(QStringLiteral("n%1").arg(i), i));
    context.save();
    const QStringList fields{QStringLiteral("title"), QStringLiteral("maybe")};
    const QList<SortKey> byCount{{QStringLiteral("count"), false}};
    const auto titlesOf = [](const QList<QVariantList>& rows) {
        QStringList titles;
        for (const QVariantList& row : rows)
            titles.append(row.value(0).toString());
        return titles;
    };

    // Straight from the file: only the asked fields (the sort field is not handed back), an
    // absent optional as an invalid value.
    const auto stored = context.fetchValues(noteType(), fields, byCount);
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored[0].size(), 2);
    EXPECT_FALSE(stored[0][1].isValid());
    EXPECT_EQ(titlesOf(stored), (QStringList{"n3", "n2", "n1", "n0"}));

    // Unsaved edits, inserts and deletes count, and the order follows the edited values.
    auto notes = context.fetch<Note>(FetchDescriptor().orderBy(QStringLiteral("count")));
    notes[0]->setCount(10);
    notes[0]->setTitle(QStringLiteral("edited"));
    context.remove(notes[3]);
    context.insert(makeNote(QStringLiteral("new"), 2));
    EXPECT_EQ(titlesOf(context.fetchValues(noteType(), fields, byCount)), (QStringList{"edited", "n2", "new", "n1"}));

    EXPECT_THROW(context.fetchValues(noteType(), {QStringLiteral("title\" FROM x --")}), StoreError);
    EXPECT_THROW(context.fetchValues(noteType(), {QStringLiteral("audio")}), StoreError);
}

// Asking whether any record holds a value reads the stored values only up to the first that
// does (each read is one call of the question), and counts pending changes as they are now.
TEST(DataContextFetching, ContainsValueReadsUpToTheFirstThatHolds)
{
    ModelContainer container(freshStorePath(), testSchema());
    DataContext& context = container.mainContext();
    for (int i = 0; i < 1200; ++i)
        context.insert(makeNote(i == 2 || i == 700 ? QStringLiteral("wanted") : QString(), i));
    context.save();
    int reads = 0;
    const auto isWanted = [&reads](const QVariant& value) {
        ++reads;
        return value.toString() == QStringLiteral("wanted");
    };
    EXPECT_TRUE(context.containsValue(noteType(), QStringLiteral("title"), isWanted));
    EXPECT_EQ(reads, 3);

    // Both wanted notes deleted or edited unsaved: every value is read, none holds; a new
    // unsaved note holds.
    auto wanted = context.fetch<Note>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("wanted")));
    ASSERT_EQ(wanted.size(), 2);
    context.remove(wanted[0]);
    wanted[1]->setTitle(QStringLiteral("other"));
    reads = 0;
    EXPECT_FALSE(context.containsValue(noteType(), QStringLiteral("title"), isWanted));
    EXPECT_EQ(reads, 1199);
    context.insert(makeNote(QStringLiteral("wanted"), 5));
    EXPECT_TRUE(context.containsValue(noteType(), QStringLiteral("title"), isWanted));

    EXPECT_THROW(context.containsValue(noteType(), QStringLiteral("title\" FROM x --"), isWanted), StoreError);
    EXPECT_THROW(context.containsValue(noteType(), QStringLiteral("audio"), isWanted), StoreError);
}

TEST(DataContextFetching, RejectsUnknownFieldsInsteadOfBuildingSql)
{
    ModelContainer container(freshStorePath(), testSchema());
    FetchDescriptor hostile;
    hostile.whereEqual(QStringLiteral("title\" OR 1=1 --"), QStringLiteral("x"));
    EXPECT_THROW(container.mainContext().fetch<Note>(hostile), StoreError);
    // Values are bound, never spliced into the statement.
    container.mainContext().insert(makeNote(QStringLiteral("a")));
    container.mainContext().save();
    EXPECT_TRUE(container.mainContext().fetch<Note>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("' OR '1'='1"))).isEmpty());
}

TEST(DataContextChanges, RollbackRestoresAndSaveSignalsPerType)
{
    ModelContainer container(freshStorePath(), testSchema());
    DataContext& context = container.mainContext();
    auto note = makeNote(QStringLiteral("kept"), 1);
    context.insert(note);
    context.save();

    QSignalSpy changed(&context, &DataContext::recordsChanged);
    note->setTitle(QStringLiteral("edited"));
    auto extra = makeNote(QStringLiteral("extra"));
    context.insert(extra);
    context.rollback();
    EXPECT_EQ(note->title(), QStringLiteral("kept"));
    EXPECT_EQ(context.fetchCount<Note>(), 1);
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(changed.count(), 0);

    note->setTitle(QStringLiteral("saved"));
    context.insert(std::make_shared<Session>());
    context.save();
    QStringList types;
    for (const auto& arguments : changed)
        types.append(arguments.at(0).toString());
    types.sort();
    EXPECT_EQ(types, (QStringList{"Note", "Session"}));

    // The records of each save, by what happened to them.
    QList<SavedRecords> saves;
    QObject::connect(&context, &DataContext::recordsSaved, &context, [&](const QString& type, const SavedRecords& records) {
        if (type == u"Note")
            saves.append(records);
    });
    auto added = makeNote(QStringLiteral("added"));
    context.insert(added);
    note->setCount(2);
    context.save();
    context.remove(added);
    context.save();
    ASSERT_EQ(saves.size(), 2);
    EXPECT_EQ(saves[0].inserted, (QList<std::shared_ptr<Record>>{added}));
    EXPECT_EQ(saves[0].changed, (QList<std::shared_ptr<Record>>{note}));
    EXPECT_TRUE(saves[0].deleted.isEmpty());
    ASSERT_EQ(saves[1].deleted.size(), 1);
    EXPECT_EQ(saves[1].deleted[0]->value(Title).toString(), QStringLiteral("added"));
    EXPECT_TRUE(saves[1].inserted.isEmpty() && saves[1].changed.isEmpty());
}

TEST(DataContextRelationships, CascadeDeletesMessagesAndLinksSurviveReopen)
{
    const QString path = freshStorePath();
    {
        ModelContainer container(path, testSchema());
        DataContext& context = container.mainContext();
        auto session = std::make_shared<Session>();
        session->setValue(1, QStringLiteral("chat"));
        context.insert(session);
        for (int i = 0; i < 3; ++i) {
            auto message = std::make_shared<Message>();
            message->setValue(1, QStringLiteral("m%1").arg(i));
            session->addRelated(0, message);
        }
        auto orphan = std::make_shared<Message>();
        context.insert(orphan);
        context.save();
        EXPECT_EQ(context.fetchCount<Message>(), 4);
    }
    {
        ModelContainer container(path, testSchema());
        DataContext& context = container.mainContext();
        const auto messages = context.fetch<Message>(FetchDescriptor().whereEqual(QStringLiteral("text"), QStringLiteral("m1")));
        ASSERT_EQ(messages.size(), 1);
        const auto session = messages.front()->relatedRecord(0);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->value(1).toString(), QStringLiteral("chat"));
        EXPECT_EQ(session->relatedRecords(0).size(), 3);
        context.remove(session);
        context.save();
    }
    ModelContainer container(path, testSchema());
    EXPECT_EQ(container.mainContext().fetchCount<Session>(), 0);
    EXPECT_EQ(container.mainContext().fetchCount<Message>(), 1);
}

TEST(DataContextRelationships, NewMessageAddedToStoredSessionIsLinked)
{
    const QString path = freshStorePath();
    {
        ModelContainer container(path, testSchema());
        container.mainContext().insert(std::make_shared<Session>());
        container.mainContext().save();
    }
    {
        ModelContainer container(path, testSchema());
        auto session = container.mainContext().fetch<Session>().front();
        auto message = std::make_shared<Message>();
        message->setRelated(0, session);  // joins the context through its session
        container.mainContext().save();
    }
    ModelContainer container(path, testSchema());
    EXPECT_EQ(container.mainContext().fetch<Session>().front()->relatedRecords(0).size(), 1);
}

TEST(DataContextDurability, AutosaveWritesWithoutAnExplicitSave)
{
    const QString path = freshStorePath();
    ModelContainer container(path, testSchema());
    container.mainContext().setAutosaveEnabled(true);
    container.mainContext().insert(makeNote(QStringLiteral("auto")));
    QSignalSpy saved(&container.mainContext(), &DataContext::didSave);
    ASSERT_TRUE(saved.wait(20000));
    ModelContainer other(path, testSchema());
    EXPECT_EQ(other.mainContext().fetchCount<Note>(), 1);
}

// Saves of megabytes leave the write-ahead log long; it is folded back into the store file off
// the saving thread. Each save is read back at once by another connection, the log does not grow
// save after save, the file alone holds the last save once its fold is done, and a store closed
// right after such a save loses nothing.
TEST(DataContextDurability, LongLogsAreFoldedBackIntoTheFile)
{
    const QString path = freshStorePath();
    const auto text = [](int round) { return QString(5 << 20, QChar(u'a' + round)); };
    constexpr int rounds = 6;
    {
        ModelContainer container(path, testSchema());
        DataContext& context = container.mainContext();
        auto note = makeNote(text(0));
        context.insert(note);
        context.save();
        for (int round = 1; round < rounds; ++round) {
            note->setTitle(text(round));
            context.save();
            SqliteDatabase reader(path, SqliteDatabase::Mode::ReadOnly);
            auto title = reader.prepare(QStringLiteral("SELECT title FROM \"Note\""));
            ASSERT_TRUE(title.step());
            EXPECT_EQ(title.columnText(0), text(round)) << "round " << round;
            container.database().waitForWorkerCheckpoint();
        }
        // Each save writes over the log's start again once the one before is in the file.
        EXPECT_LT(QFileInfo(path + QStringLiteral("-wal")).size(), 3 * (5 << 20));
        // The store file without its log holds the last save.
        const QString copy = test::makeTemporaryFolder(QStringLiteral("copy")) + QStringLiteral("/Copy.store");
        ASSERT_TRUE(QFile::copy(path, copy));
        ModelContainer alone(copy, testSchema());
        EXPECT_EQ(alone.mainContext().fetch<Note>().value(0)->title(), text(rounds - 1));

        note->setTitle(text(rounds));
        context.save();
    }
    ModelContainer reopened(path, testSchema());
    EXPECT_EQ(reopened.mainContext().fetch<Note>().value(0)->title(), text(rounds));
}

// A save larger than the write-ahead log's limit leaves the log file that long until its pages
// are in the store file; then the log is emptied while the application runs, not at quit. A
// reader still on the log meanwhile is not held up: it goes on reading what it began with, and
// the log is emptied once it is gone. The log's limit is the store's own.
TEST(DataContextDurability, ALogLongerThanItsLimitIsEmptiedOnceItsPagesAreInTheFile)
{
    const QString path = freshStorePath();
    const QString logPath = path + QStringLiteral("-wal");
    const qint64 limit = SqliteDatabase::defaultLogSizeLimit;
    const auto logSize = [&] { return QFileInfo(logPath).size(); };
    const QString large(int(limit), u'l');
    const struct {
        const char* name;
        bool withReader;
    } cases[] = {{"a large save", false}, {"a large save while a reader reads what was saved before", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QFile::remove(logPath);
        ModelContainer container(path, testSchema());
        DataContext& context = container.mainContext();
        auto note = makeNote(QStringLiteral("small"));
        context.insert(note);
        context.save();
        std::optional<SqliteDatabase> reader;
        if (c.withReader) {
            reader.emplace(path, SqliteDatabase::Mode::ReadOnly);
            reader->execute(QStringLiteral("BEGIN"));
            auto before = reader->prepare(QStringLiteral("SELECT title FROM \"Note\""));
            ASSERT_TRUE(before.step());
        }
        note->setTitle(large);
        context.save();
        ASSERT_GT(logSize(), limit) << "the save is in the log";
        if (reader) {
            auto read = reader->prepare(QStringLiteral("SELECT title FROM \"Note\""));
            ASSERT_TRUE(read.step());
            EXPECT_EQ(read.columnText(0), QStringLiteral("small")) << "the reader reads on, in its snapshot";
            read.reset();
            reader->execute(QStringLiteral("COMMIT"));
            reader.reset();
        }
        EXPECT_TRUE(test::waitUntil([&] { return logSize() <= limit; }, 120'000)) << logSize() << " bytes of log";
        // Emptied, not lost: the store file alone holds the save.
        SqliteDatabase alone(path, SqliteDatabase::Mode::ReadOnly);
        auto title = alone.prepare(QStringLiteral("SELECT length(title) FROM \"Note\""));
        ASSERT_TRUE(title.step());
        EXPECT_EQ(title.columnInt(0), large.size());
    }
}

TEST(DataContextDurability, AFailedSaveKeepsItsChangesAndIsTriedAgainUntilThereIsRoom)
{
    // A store limited to the pages it has stands for a full disk.
    const QString path = freshStorePath();
    ModelContainer container(path, testSchema());
    DataContext& context = container.mainContext();
    context.setAutosaveEnabled(true);
    context.insert(makeNote(QStringLiteral("before")));
    context.save();
    auto pages = container.database().prepare(QStringLiteral("PRAGMA page_count"));
    ASSERT_TRUE(pages.step());
    const qint64 full = pages.columnInt(0);
    container.database().execute(QStringLiteral("PRAGMA max_page_count = %1").arg(full));

    QSignalSpy failed(&context, &DataContext::autosaveFailed);
    QSignalSpy errorChanged(&context, &DataContext::saveErrorChanged);
    auto typed = makeNote(QString(200'000, u'x'));
    context.insert(typed);
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_EQ(context.saveError(), QStringLiteral("the disk is full"));
    EXPECT_EQ(errorChanged.count(), 1);
    EXPECT_TRUE(context.hasChanges()) << "the unsaved note stays in the context";
    EXPECT_THROW(context.save(), StoreError);

    // Room again: the next try saves it without any new change, and the error clears.
    container.database().execute(QStringLiteral("PRAGMA max_page_count = 1000000"));
    QSignalSpy saved(&context, &DataContext::didSave);
    ASSERT_TRUE(saved.wait(10 * DataContext::saveRetryIntervalMs));
    EXPECT_TRUE(context.saveError().isEmpty());
    EXPECT_FALSE(context.hasChanges());
    ModelContainer other(path, testSchema());
    EXPECT_EQ(other.mainContext().fetchCount<Note>(), 2);
}

TEST(DataContextDurability, WriterKilledMidSaveLeavesLastCommittedState)
{
    const QString path = freshStorePath();
    constexpr int batch = 50;
    { ModelContainer create(path, testSchema()); }
    // The child tells over a pipe each time a save has committed; it is killed once two have,
    // while it writes the next one, however slowly the machine lets it get there.
    int saved[2];
    ASSERT_EQ(pipe(saved), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(saved[0]);
        ModelContainer container(path, testSchema());
        for (int round = 0;; ++round) {
            for (int i = 0; i < batch; ++i) {
                auto note = makeNote(QStringLiteral("round %1").arg(round), round);
                note->setValue(Audio, QByteArray(4096, char('a' + i % 26)));
                container.mainContext().insert(note);
            }
            container.mainContext().save();
            const char committed = 1;
            if (write(saved[1], &committed, 1) != 1)
                _exit(1);
        }
    }
    close(saved[1]);
    int commits = 0;
    char byte = 0;
    while (commits < 2 && read(saved[0], &byte, 1) == 1)
        ++commits;
    kill(child, SIGKILL);
    close(saved[0]);
    ASSERT_EQ(commits, 2) << "the writer ended before it had committed twice";
    int status = 0;
    waitpid(child, &status, 0);

    ModelContainer reopened(path, testSchema());
    SqliteDatabase raw(path);
    auto check = raw.prepare(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.columnText(0), QStringLiteral("ok"));
    const qsizetype notes = reopened.mainContext().fetchCount<Note>();
    EXPECT_GT(notes, 0);
    EXPECT_EQ(notes % batch, 0) << "a save was half written";
    auto external = raw.prepare(QStringLiteral("SELECT COUNT(*) FROM \"_external\""));
    external.step();
    EXPECT_EQ(external.columnInt(0), notes);
}

// --- Saves on the writer thread -------------------------------------------------------------------

namespace {

// What a store file holds of the notes, read over a connection of its own: title and count by
// title order.
QStringList storedNotes(const QString& path)
{
    SqliteDatabase reader(path, SqliteDatabase::Mode::ReadOnly);
    auto rows = reader.prepare(QStringLiteral("SELECT title, count FROM \"Note\" ORDER BY title"));
    QStringList notes;
    while (rows.step())
        notes.append(rows.columnText(0).left(20) + u'/' + QString::number(rows.columnInt(1)));
    return notes;
}

// The end of one background save as its caller sees it.
struct SaveEnd {
    bool called = false;
    QString failure;
    std::function<void(const QString&)> callback()
    {
        return [this](const QString& text) {
            called = true;
            failure = text;
        };
    }
    bool wait()
    {
        QElapsedTimer clock;
        clock.start();
        while (!called && clock.elapsed() < 30'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return called;
    }
};

// A fresh store holding one saved note of count 1.
struct OneSavedNote {
    QString path = freshStorePath();
    ModelContainer container{path, testSchema()};
    DataContext& context = container.mainContext();
    std::shared_ptr<Note> note;

    explicit OneSavedNote(const QString& title) : note(makeNote(title, 1))
    {
        context.insert(note);
        context.save();
    }
};

}  // namespace

// The write runs off the thread that asked; the context takes the result in on its own thread,
// announces it as a save does, and keeps what was edited meanwhile for the next save.
TEST(DataContextBackgroundSave, WritesOffTheAskingThreadAndKeepsEditsMadeMeanwhile)
{
    const QString path = freshStorePath();
    ModelContainer container(path, testSchema());
    DataContext& context = container.mainContext();
    auto note = makeNote(QStringLiteral("before"), 1);
    auto other = makeNote(QStringLiteral("other"), 2);
    context.insert(note);
    context.insert(other);
    context.save();

    QSignalSpy changed(&context, &DataContext::recordsChanged);
    QList<SavedRecords> saves;
    QObject::connect(&context, &DataContext::recordsSaved, &context, [&](const QString&, const SavedRecords& records) { saves.append(records); });
    note->setTitle(QStringLiteral("first") + QString(2 << 20, u'.'));
    other->setCount(3);
    SaveEnd end;
    context.saveInBackground(end.callback());
    EXPECT_FALSE(end.called) << "the context takes the write's end in on a later turn";
    EXPECT_TRUE(context.isSavingInBackground());
    // Edited while it is written: the edit is the next save's.
    note->setCount(9);
    ASSERT_TRUE(end.wait());
    EXPECT_EQ(end.failure, QString());
    EXPECT_FALSE(context.isSavingInBackground());
    EXPECT_EQ(storedNotes(path), (QStringList{QStringLiteral("first") + QString(15, u'.') + QStringLiteral("/1"), QStringLiteral("other/3")}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0].at(0).toString(), QStringLiteral("Note"));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].changed.size(), 2);
    EXPECT_TRUE(context.hasChanges()) << "the count edited meanwhile";

    context.save();
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(storedNotes(path).value(0).section(u'/', 1), QStringLiteral("9"));
}

// Whatever comes after the write while it runs (another save, a rollback, a second write, the
// store's end) comes after it in the file too: a later edit is never overwritten by the earlier
// write, a rollback keeps what was written, and nothing asked is lost when the store closes. A
// save or a rollback waits for the write; a second write follows it without waiting.
TEST(DataContextBackgroundSave, WhatFollowsTheWriteComesAfterIt)
{
    struct Case {
        const char* name;
        std::function<void(ModelContainer&, Note&)> then;
        const char* storedCount;
        const char* heldCount;
        bool waits;
    };
    const QList<Case> cases{
        {"a save of a later edit",
         [](ModelContainer& container, Note& note) {
             note.setCount(3);
             container.mainContext().save();
         },
         "3", "3", true},
        {"a rollback", [](ModelContainer& container, Note&) { container.mainContext().rollback(); }, "2", "2", true},
        {"a second write", [](ModelContainer& container, Note& note) {
             note.setCount(4);
             container.mainContext().saveInBackground({});
         },
         "4", "4", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = freshStorePath();
        {
            ModelContainer container(path, testSchema());
            auto note = makeNote(QStringLiteral("note"), 1);
            container.mainContext().insert(note);
            container.mainContext().save();
            // Megabytes, so that the write is still running when what follows comes.
            note->setValue(Body, QString(8 << 20, u'b'));
            note->setCount(2);
            SaveEnd end;
            container.mainContext().saveInBackground(end.callback());
            row.then(container, *note);
            EXPECT_EQ(end.called, row.waits) << "ended before what followed";
            EXPECT_EQ(QString::number(note->count()), QLatin1String(row.heldCount));
            // The store closes with a write still running.
        }
        EXPECT_EQ(storedNotes(path), QStringList{QStringLiteral("note/") + QLatin1String(row.storedCount)});
        ModelContainer reopened(path, testSchema());
        EXPECT_EQ(reopened.mainContext().fetch<Note>().value(0)->value(Body).toString().size(), 8 << 20);
    }
}

// Saves asked for while a write runs on the writer thread do not hold the asking thread for it:
// they follow it there once it ended, in the order asked, with the edits made until then, and
// each caller hears of its own save after the one before it.
TEST(DataContextBackgroundSave, SavesAskedForWhileOneIsWrittenFollowItInOrder)
{
    OneSavedNote store(QStringLiteral("note"));
    const QString& path = store.path;
    DataContext& context = store.context;
    const auto& note = store.note;

    QStringList heard;
    const auto callback = [&](const char* name) {
        return [&heard, name](const QString& failure) { heard.append(QLatin1String(name) + (failure.isEmpty() ? QString() : u' ' + failure)); };
    };
    // Megabytes, so that the write is still running when the next saves are asked for.
    note->setValue(Body, QString(8 << 20, u'b'));
    note->setCount(2);
    context.saveInBackground(callback("first"));
    note->setCount(3);
    context.saveInBackground(callback("second"));
    EXPECT_TRUE(heard.isEmpty()) << "the second save waited for the first write";
    note->setCount(4);
    context.saveInBackground(callback("third"));
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_TRUE(context.isSavingInBackground());

    QElapsedTimer clock;
    clock.start();
    while (heard.size() < 3 && clock.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(heard, (QStringList{"first", "second", "third"}));
    EXPECT_FALSE(context.isSavingInBackground());
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(storedNotes(path), QStringList{QStringLiteral("note/4")});
}

// A thread that waits for a write still queued behind a running one waits for the writer thread
// to run both, in the order asked: it never runs the queued write itself, over the writer's
// connection, beside the running one.
TEST(DataContextBackgroundSave, AWriteWaitedForRunsOnTheWriterThreadAfterTheOnesBeforeIt)
{
    OneSavedNote store(QStringLiteral("note"));
    ModelContainer& container = store.container;
    container.database().execute(QStringLiteral("CREATE TABLE \"written\" (x INTEGER)"));
    const auto insert = [](int value) {
        return QList<StoreStatement>{{QStringLiteral("INSERT INTO \"written\" (x) VALUES (?)"), {value}, {}}};
    };
    // The writer's connection is open before the lock is taken.
    ASSERT_TRUE(container.writeInBackground(insert(0)).result().committed);

    SqliteDatabase other(store.path);
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    QFuture<StoreWriteResult> first = container.writeInBackground(insert(1));
    QFuture<StoreWriteResult> second = container.writeInBackground(insert(2));
    // The lock goes once a thread waiting on the second write is asleep in that wait.
    std::atomic<pid_t> waiter{0};
    bool firstEndedBefore = false;
    std::thread waiting([&] {
        waiter = ::gettid();
        second.waitForFinished();
        firstEndedBefore = first.isFinished();
    });
    const auto waiterAsleep = [&waiter] {
        const pid_t thread = waiter.load();
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
        if (thread == 0 || !stat.open(QIODevice::ReadOnly))
            return false;
        // The state follows the command's name, which ends with the last ')'.
        const QByteArray fields = stat.readAll();
        const qsizetype name = fields.lastIndexOf(')');
        return name > 0 && fields.mid(name + 2, 1) == "S";
    };
    EXPECT_TRUE(test::waitUntil(waiterAsleep, 30000));
    other.execute(QStringLiteral("COMMIT"));
    waiting.join();
    EXPECT_TRUE(firstEndedBefore) << "the second write ended before the first";
    EXPECT_TRUE(second.result().committed) << second.result().reason.toStdString();
    EXPECT_TRUE(first.result().committed) << first.result().reason.toStdString();
    auto rows = container.database().prepare(QStringLiteral("SELECT x FROM \"written\" ORDER BY rowid"));
    QList<int> written;
    while (rows.step())
        written.append(rows.columnInt(0));
    EXPECT_EQ(written, (QList<int>{0, 1, 2}));
}

TEST(DataContextBackgroundSave, AFailedWriteKeepsItsChangesAndInsertsAreSavedAtOnce)
{
    OneSavedNote store(QStringLiteral("kept"));
    const QString& path = store.path;
    ModelContainer& container = store.container;
    DataContext& context = store.context;
    const auto& note = store.note;

    container.database().execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Note\" BEGIN SELECT RAISE(ABORT, 'no room left'); END"));
    QSignalSpy changed(&context, &DataContext::recordsChanged);
    note->setTitle(QStringLiteral("refused"));
    SaveEnd refused;
    context.saveInBackground(refused.callback());
    ASSERT_TRUE(refused.wait());
    EXPECT_TRUE(refused.failure.contains(QStringLiteral("no room left"))) << refused.failure.toStdString();
    EXPECT_EQ(context.saveError(), QStringLiteral("no room left"));
    EXPECT_TRUE(context.hasChanges());
    EXPECT_EQ(note->title(), QStringLiteral("refused"));
    EXPECT_EQ(storedNotes(path), QStringList{QStringLiteral("kept/1")});
    EXPECT_EQ(changed.count(), 0);

    // Once there is room, the changes kept are written; a new record is saved at once, before
    // the call returns, as `save` does.
    container.database().execute(QStringLiteral("DROP TRIGGER refuse"));
    context.insert(makeNote(QStringLiteral("new"), 5));
    SaveEnd saved;
    context.saveInBackground(saved.callback());
    EXPECT_TRUE(saved.called);
    EXPECT_EQ(saved.failure, QString());
    EXPECT_FALSE(context.isSavingInBackground());
    EXPECT_FALSE(context.hasChanges());
    EXPECT_TRUE(context.saveError().isEmpty());
    EXPECT_EQ(storedNotes(path), (QStringList{QStringLiteral("new/5"), QStringLiteral("refused/1")}));
}

// The autosave of an edit is written on the writer thread: while another connection holds the
// store's write lock (as a disk that keeps the commit waiting), the thread that edited goes on,
// and the edit reaches the store once the lock goes. A new record is still saved at once.
TEST(DataContextBackgroundSave, TheAutosaveOfAnEditDoesNotHoldTheThreadThatEdited)
{
    OneSavedNote store(QStringLiteral("note"));
    DataContext& context = store.context;
    context.setAutosaveEnabled(true);
    // The writer's connection is open before the lock is taken.
    ASSERT_TRUE(store.container.writeInBackground({}).result().committed);

    SqliteDatabase other(store.path);
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    store.note->setCount(2);
    // Under a save on this thread the wait would be inside the autosave's delivery, and never
    // seen running.
    const bool writing = test::waitUntil([&] { return context.isSavingInBackground(); }, 4000);
    other.execute(QStringLiteral("COMMIT"));
    ASSERT_TRUE(writing);
    ASSERT_TRUE(test::waitUntil([&] { return !context.hasChanges(); }, 30'000));
    EXPECT_TRUE(context.saveError().isEmpty()) << context.saveError().toStdString();
    EXPECT_EQ(storedNotes(store.path), QStringList{QStringLiteral("note/2")});

    context.insert(makeNote(QStringLiteral("new"), 5));
    QSignalSpy saved(&context, &DataContext::didSave);
    ASSERT_TRUE(saved.wait(10'000));
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(storedNotes(store.path), (QStringList{QStringLiteral("new/5"), QStringLiteral("note/2")}));
}

// A full disk fails every save, whatever it holds: the edit whose save failed is undone alone,
// and what else was left unsaved stays pending and is written once there is room. The store is
// full in the way a disk is (no page to grow by), and a pasted text left unsaved in "pasted"
// needs pages, so every save of the test fails. Each row makes one edit, sees its save fail,
// undoes it and checks what the context holds then; the last check is what the store holds once
// it has room again.
TEST(DataContextUndoableEdit, AFailedSaveUndoesThatEditAloneAndKeepsTheOtherChanges)
{
    const QString path = freshStorePath();
    ModelContainer container(path, testSchema());
    DataContext& context = container.mainContext();
    context.setAutosaveEnabled(true);
    auto pastedNote = makeNote(QStringLiteral("pasted"), 1);
    auto other = makeNote(QStringLiteral("other"), 1);
    auto deleted = makeNote(QStringLiteral("deleted"), 1);
    for (const auto& note : {pastedNote, other, deleted})
        context.insert(note);
    context.save();
    std::optional<test::FullStore> full(std::in_place, container.database());
    const QString pasted = QStringLiteral("pasted ") + QString(40'000, u'p');
    pastedNote->setTitle(pasted);
    deleted->setCount(2);
    EXPECT_THROW(context.save(), StoreError);
    ASSERT_EQ(context.saveError(), QStringLiteral("the disk is full"));

    std::shared_ptr<Note> inserted;
    const struct Row {
        const char* name;
        std::function<void()> edit;
        std::function<void()> check;
    } rows[] = {
        {"a field of a record without unsaved changes", [&] { other->setCount(5); },
         [&] {
             EXPECT_EQ(other->count(), 1);
             EXPECT_FALSE(context.hasChanges(*other));
         }},
        {"another field of a record with unsaved changes", [&] { pastedNote->setCount(5); },
         [&] {
             EXPECT_EQ(pastedNote->count(), 1);
             EXPECT_EQ(pastedNote->title(), pasted);
         }},
        {"the unsaved field again", [&] { pastedNote->setTitle(pasted + QStringLiteral(" and more")); },
         [&] { EXPECT_EQ(pastedNote->title(), pasted) << "the earlier unsaved text, still to be saved"; }},
        {"an insertion",
         [&] {
             inserted = makeNote(QStringLiteral("inserted"));
             context.insert(inserted);
         },
         [&] {
             EXPECT_EQ(inserted->context(), nullptr);
             EXPECT_EQ(context.fetchCount<Note>(), 3);
         }},
        {"a deletion of a record with unsaved changes", [&] { context.remove(deleted); },
         [&] {
             EXPECT_FALSE(context.isDeleted(*deleted));
             EXPECT_EQ(deleted->count(), 2);
             EXPECT_TRUE(context.hasChanges(*deleted));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DataContext::UndoableEdit edit(context);
        row.edit();
        edit.close();
        EXPECT_THROW(context.save(), StoreError);
        edit.undo();
        row.check();
        EXPECT_TRUE(context.hasChanges(*pastedNote)) << "the pasted text waits for room";
        EXPECT_EQ(context.saveError(), QStringLiteral("the disk is full"));
    }

    // A field that a later change set again after the edit keeps the later value.
    {
        DataContext::UndoableEdit edit(context);
        other->setCount(6);
        edit.close();
        other->setCount(7);
        EXPECT_THROW(context.save(), StoreError);
        edit.undo();
        EXPECT_EQ(other->count(), 7);
    }

    // Room again: the autosave's next try writes what was kept, and nothing that was undone.
    QSignalSpy saved(&context, &DataContext::didSave);
    full->makeRoom();
    ASSERT_TRUE(saved.wait(10 * DataContext::saveRetryIntervalMs));
    EXPECT_FALSE(context.hasChanges());
    EXPECT_TRUE(context.saveError().isEmpty());
    EXPECT_EQ(storedNotes(path), (QStringList{QStringLiteral("deleted/2"), QStringLiteral("other/7"), pasted.left(20) + QStringLiteral("/1")}));
}

// A save asked for while a write that then fails runs follows it without the edit that failed:
// that edit's caller undoes it first, and the later save writes the rest. A trigger refuses the
// writer thread's connection the long title alone, as a full disk refuses what needs room.
TEST(DataContextUndoableEdit, ASaveThatWaitedForAFailedWriteLeavesOutTheUndoneEdit)
{
    OneSavedNote store(QStringLiteral("kept"));
    DataContext& context = store.context;
    auto other = makeNote(QStringLiteral("other"), 1);
    context.insert(other);
    context.save();
    store.container.database().execute(QStringLiteral(
        "CREATE TRIGGER full_disk BEFORE UPDATE ON \"Note\" WHEN length(NEW.title) > 100000 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"));

    auto edit = std::make_shared<DataContext::UndoableEdit>(context);
    store.note->setTitle(QString(8 << 20, u'p'));
    edit->close();
    SaveEnd pasted;
    context.saveInBackground([edit, done = pasted.callback()](const QString& failure) {
        if (!failure.isEmpty())
            edit->undo();
        done(failure);
    });
    other->setCount(5);
    SaveEnd counted;
    context.saveInBackground(counted.callback());
    ASSERT_TRUE(counted.wait());
    EXPECT_EQ(pasted.failure, QStringLiteral("the disk is full"));
    EXPECT_EQ(counted.failure, QString()) << "written without the undone title";
    EXPECT_EQ(store.note->title(), QStringLiteral("kept"));
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(storedNotes(store.path), (QStringList{QStringLiteral("kept/1"), QStringLiteral("other/5")}));
}

// Undoing the only unsaved edit leaves the context with nothing to save and no error to show.
TEST(DataContextUndoableEdit, UndoingTheOnlyEditClearsTheSaveError)
{
    ModelContainer container(freshStorePath(), testSchema());
    DataContext& context = container.mainContext();
    auto note = makeNote(QStringLiteral("kept"));
    context.insert(note);
    context.save();
    test::FullStore full(container.database());
    DataContext::UndoableEdit edit(context);
    note->setTitle(QString(40'000, u'x'));
    edit.close();
    EXPECT_THROW(context.save(), StoreError);
    EXPECT_FALSE(context.saveError().isEmpty());
    edit.undo();
    EXPECT_EQ(note->title(), QStringLiteral("kept"));
    EXPECT_FALSE(context.hasChanges());
    EXPECT_TRUE(context.saveError().isEmpty());
}
