// The note record: tags keep empty pieces (unlike a project's), the search text, the vector
// category, the merged list of recordings, and linking to projects and clients.
#include "models/MosswickNote.h"

#include "models/Client.h"
#include "models/Project.h"
#include "platform/Dates.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// The notes' dates are set relative to this moment, and it is in UTC so that results don't depend
// on the zone of the machine.
const QDateTime fixedNow(QDate(2026, 7, 1), QTime(8, 0, 0), Qt::UTC);

// Each test gets a new note created two days and last changed one day before the pinned time. A
// write that stamps `updatedAt` therefore shows up even when the clock has not been moved.
class MosswickNoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dates::setNowForTesting(fixedNow);
        note = MosswickNote::make(QUuid::createUuid(), QStringLiteral("Plan"), QStringLiteral("Body"),
                                  fixedNow.addDays(-2), fixedNow.addDays(-1), {}, false);
    }
    // The pinned time lives outside the fixture, so it has to be given up here or it would leak
    // into later tests in the same process.
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    std::shared_ptr<MosswickNote> note;
};

}  // namespace

TEST_F(MosswickNoteTest, InitializerStoresTagsJoinedAndKeepsDefaults)
{
    // The second tag starts with a space, yet the stored text has exactly one space after the
    // comma and `tags()` returns "ops" without it.
    const auto tagged = MosswickNote::make(QUuid::createUuid(), QStringLiteral("T"), QString(), fixedNow, fixedNow,
                                           {QStringLiteral("design"), QStringLiteral(" ops")}, true);
    EXPECT_EQ(tagged->tagsString(), u"design, ops");
    EXPECT_EQ(tagged->tags(), (QStringList{"design", "ops"}));
    EXPECT_TRUE(tagged->isFavorite());
    EXPECT_EQ(tagged->audioFormat(), u"m4a");
    // A new note holds lists that are present but empty, which is different from the nullopt that
    // a later test sets explicitly.
    ASSERT_TRUE(tagged->imageData());
    EXPECT_TRUE(tagged->imageData()->isEmpty());
    ASSERT_TRUE(tagged->audioRecordingDurations());
    EXPECT_TRUE(tagged->audioRecordingDurations()->isEmpty());
    EXPECT_FALSE(tagged->isIndexed() || tagged->isTranscribed());
    // The field count guards the schema: adding or removing a field has to be matched here. Of the
    // three audio fields below, the two that carry the recordings use external storage, while the
    // durations stay in the record.
    EXPECT_EQ(MosswickNote::schema().fields.size(), 22);
    EXPECT_EQ(MosswickNote::schema().fields[MosswickNote::AudioRecordings].options, unsigned(ExternalStorage));
    EXPECT_EQ(MosswickNote::schema().fields[MosswickNote::AudioData].options, unsigned(ExternalStorage));
    EXPECT_EQ(MosswickNote::schema().fields[MosswickNote::AudioRecordingDurations].options, unsigned(NoFieldOptions));
}

TEST_F(MosswickNoteTest, TagsKeepEmptyPiecesAndLineBreaks)
{
    // Empty text gives no tags at all, but "a," gives "a" and an empty tag. Spaces, tabs and the
    // Unicode spaces are trimmed from each piece, while a line break stays part of its tag.
    const struct {
        const char16_t* text;
        QStringList expected;
    } cases[] = {
        {u"", {}},
        {u"a,,b", {"a", "", "b"}},
        {u"a,", {"a", ""}},
        {u" a\t,b\n", {"a", "b\n"}},
        {u"\u2003x\u00A0", {"x"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        note->setTagsString(QString::fromUtf16(row.text));
        EXPECT_EQ(note->tags(), row.expected);
    }
}

TEST_F(MosswickNoteTest, SearchTextAndVectorCategory)
{
    // The fields are lower-cased and joined by single spaces, and empty ones keep their separator.
    // That explains the three trailing spaces here and the single one left once tags and project
    // are filled in.
    EXPECT_EQ(note->searchText(), u"plan body   ");
    note->setTagsString(QStringLiteral("Q3,Ops"));
    note->setProjectName(QStringLiteral("ALPHA"));
    EXPECT_EQ(note->searchText(), u"plan body q3 ops alpha ");
    EXPECT_TRUE(note->vectorCategory().startsWith(u"note:"));
    // Five characters for the prefix and 36 for an id with hyphens but no braces.
    EXPECT_EQ(note->vectorCategory().size(), 5 + 36);
    EXPECT_EQ(note->vectorCategory().mid(5), note->id().toString(QUuid::WithoutBraces).toUpper());
}

TEST_F(MosswickNoteTest, AllAudioRecordingsPutsTheSingleRecordingFirstOnce)
{
    note->setAudioRecordings(std::nullopt);
    EXPECT_TRUE(note->allAudioRecordings().isEmpty());

    note->setAudioRecordings(QList<QByteArray>{"one", "two"});
    note->setAudioData(QByteArray("three"));
    EXPECT_EQ(note->allAudioRecordings(), (QList<QByteArray>{"three", "one", "two"}));
    // The same bytes are already in the list, so nothing is added and the existing order stays:
    // "two" does not move to the front.
    note->setAudioData(QByteArray("two"));
    EXPECT_EQ(note->allAudioRecordings(), (QList<QByteArray>{"one", "two"}));
    // The merged list is worked out on reading; the stored list must not gain the single
    // recording.
    EXPECT_EQ(*note->audioRecordings(), (QList<QByteArray>{"one", "two"}));
}

TEST_F(MosswickNoteTest, AssignProjectCopiesItsClientLinkAndNoneKeepsTheClient)
{
    note->setClientId(QUuid::createUuid());
    note->setClientName(QStringLiteral("Old client"));
    note->setIsIndexed(true);
    // The project has a client name but no client id, so the note's old id must be cleared and not
    // left beside the new name.
    const auto project = Project::make(QUuid::createUuid(), QStringLiteral("Alpha"), std::nullopt,
                                       QStringLiteral("Copied"), QStringLiteral("0EA5E9"), QStringLiteral("folder.fill"));
    note->assignProject(project.get());
    EXPECT_EQ(note->projectId(), project->id());
    EXPECT_EQ(note->projectName(), u"Alpha");
    EXPECT_FALSE(note->clientId());
    EXPECT_EQ(note->clientName(), u"Copied");
    EXPECT_FALSE(note->isIndexed());
    EXPECT_EQ(note->updatedAt(), fixedNow);

    const QUuid clientId = QUuid::createUuid();
    note->setClientId(clientId);
    note->setIsIndexed(true);
    // Moving the clock makes the second stamp distinguishable from the one the first assignment
    // left.
    Dates::setNowForTesting(fixedNow.addSecs(5));
    note->assignProject(nullptr);
    EXPECT_FALSE(note->projectId());
    EXPECT_TRUE(note->projectName().isEmpty());
    // Taking the project away keeps the client link, while the index flag is still cleared and the
    // note still stamped.
    EXPECT_EQ(note->clientId(), clientId);
    EXPECT_FALSE(note->isIndexed());
    EXPECT_EQ(note->updatedAt(), fixedNow.addSecs(5));
}

TEST_F(MosswickNoteTest, AssignClientTakesTheDisplayName)
{
    // Without a name the client shows its e-mail address, and once that is cleared too, the fixed
    // text "Unnamed Client".
    const auto client = Client::create(QString(), QStringLiteral("ana@example.com"), QString(), QString());
    const QUuid projectId = QUuid::createUuid();
    note->setProjectId(projectId);
    note->assignClient(client.get());
    EXPECT_EQ(note->clientId(), client->id());
    EXPECT_EQ(note->clientName(), u"ana@example.com");
    // Assigning a client leaves the project link alone, whereas assigning a project replaces the
    // client link.
    EXPECT_EQ(note->projectId(), projectId);

    client->setEmail(QString());
    note->assignClient(client.get());
    EXPECT_EQ(note->clientName(), u"Unnamed Client");
    note->assignClient(nullptr);
    EXPECT_FALSE(note->clientId());
    EXPECT_TRUE(note->clientName().isEmpty());
}

TEST_F(MosswickNoteTest, NotesCompareAndHashByIdAlone)
{
    // The twin shares only the id and the stranger shares only the content, so together they show
    // that no other field takes part in equality.
    const auto twin = MosswickNote::make(note->id(), QStringLiteral("Other"), QString(), fixedNow, fixedNow, {}, true);
    EXPECT_TRUE(*twin == *note);
    EXPECT_EQ(qHash(*twin), qHash(*note));
    const auto stranger = MosswickNote::make(QUuid::createUuid(), QStringLiteral("Plan"), QStringLiteral("Body"),
                                             fixedNow, fixedNow, {}, false);
    EXPECT_FALSE(*stranger == *note);
}
