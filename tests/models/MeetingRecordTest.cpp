// The meeting record: its schema as the store reads it, the designated initializer, identity,
// the status texts and the small derived members.
#include "models/Meeting.h"

#include "platform/Dates.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Counts the mutations a record reports, as the store's context sees them.
class CountingContext : public RecordContext {
public:
    // Appends in call order and keeps repeats, so the list can be compared with the exact sequence
    // of reported field indexes; a setter that reported twice would show up as an extra entry.
    void recordDidChange(Record&, int field) override { changedFields.append(field); }
    void relationshipDidChange(Record&, int) override {}
    QVariant loadExternalValue(const Record&, int) override { return {}; }

    QList<int> changedFields;
};

QDateTime at(const char* iso)
{
    // The parse result is dereferenced without a check, so pass only literals that are valid ISO
    // 8601 text.
    return *Dates::fromIso8601(QString::fromLatin1(iso));
}

// Each call draws a new random id, so two plain meetings differ in identity until a test copies an
// id across with setId. Times, participants, location and tags are left empty.
std::shared_ptr<Meeting> plainMeeting(const QString& title = QStringLiteral("Sync"))
{
    return Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, QString(), {});
}

}  // namespace

TEST(MeetingSchema, FieldsInDeclarationOrderWithDefaults)
{
    const RecordType& type = Meeting::schema();
    EXPECT_EQ(type.name, QStringLiteral("Meeting"));
    // An ASSERT, because the checks below index up to fields[50] and must not run against a
    // shorter list.
    ASSERT_EQ(type.fields.size(), 51);
    EXPECT_TRUE(type.relationships.isEmpty());
    EXPECT_EQ(type.fields[0].name, QStringLiteral("id"));
    // Meeting::index turns the enumerator into a position, so this ties the order of the enum to
    // the order of the schema. Inserting a field in one but not the other shifts the positions and
    // fails here.
    EXPECT_EQ(type.fields[Meeting::index(Meeting::Field::statusRaw)].name, QStringLiteral("statusRaw"));
    EXPECT_EQ(type.fields[50].name, QStringLiteral("risksJSON"));
    // The recording is kept apart; the long texts are read when first asked for.
    const QStringList deferred{QStringLiteral("transcript"), QStringLiteral("liveTranscript"), QStringLiteral("transcriptSegmentsJSON")};
    for (int i = 0; i < type.fields.size(); ++i) {
        const FieldSpec& field = type.fields[i];
        SCOPED_TRACE(field.name.toStdString());
        // The fields lists look meetings up by.
        const QStringList indexed{QStringLiteral("calendarEventId"), QStringLiteral("calendarSyncKey"), QStringLiteral("isFavorite"),
                                  QStringLiteral("projectId")};
        // The conditions are tried in order and yield a single option per field: projectId is
        // neither audioData nor deferred, so Indexed is expected, while title falls through to
        // NoFieldOptions. Because every field is compared, one that gains an option without being
        // listed here fails as well.
        const unsigned expected = field.name == u"audioData"          ? unsigned(ExternalStorage)
                                  : deferred.contains(field.name) ? unsigned(Deferred)
                                  : indexed.contains(field.name)  ? unsigned(Indexed)
                                                                   : unsigned(NoFieldOptions);
        EXPECT_EQ(field.options, expected);
    }
    EXPECT_TRUE(type.fields[Meeting::index(Meeting::Field::richNotesData)].isOptional);
    EXPECT_EQ(type.fieldIndex(u"draftsJSON"), Meeting::index(Meeting::Field::draftsJSON));
    // The schema's factory hands back a record whose concrete type is not visible to the caller;
    // the cast proves that it builds a Meeting and not just a base record.
    EXPECT_NE(std::dynamic_pointer_cast<Meeting>(type.create()), nullptr);
}

TEST(MeetingInitializer, EveryOtherPropertyHasItsDefault)
{
    const QUuid id = QUuid::createUuid();
    const auto meeting = Meeting::create(id, QStringLiteral("Planning"), std::nullopt, std::nullopt,
                                         MeetingStatus::scheduled, {}, QString(), {});
    EXPECT_EQ(meeting->id(), id);
    EXPECT_EQ(meeting->title(), QStringLiteral("Planning"));
    EXPECT_EQ(meeting->statusRaw(), QStringLiteral("scheduled"));
    EXPECT_EQ(meeting->audioFormat(), QStringLiteral("m4a"));
    // These twelve list fields are read by index through the generic value() so that one loop
    // covers them; the streamed index tells which one failed. An empty list is stored as the text
    // "[]", not as an empty string.
    for (const auto field : {Meeting::Field::keyTopicsJSON, Meeting::Field::actionItemsJSON,
                             Meeting::Field::dismissedActionItemSignaturesJSON, Meeting::Field::decisionsJSON,
                             Meeting::Field::deadlinesJSON, Meeting::Field::assigneesJSON, Meeting::Field::emailLogsJSON,
                             Meeting::Field::suggestedActionItemsJSON, Meeting::Field::highlightsJSON,
                             Meeting::Field::transcriptSegmentsJSON, Meeting::Field::factChecksJSON, Meeting::Field::risksJSON})
        EXPECT_EQ(meeting->value(Meeting::index(field)).toString(), QStringLiteral("[]")) << Meeting::index(field);
    // Keyed maps start as an empty JSON object, in contrast to the lists above, which start as an
    // empty array.
    EXPECT_EQ(meeting->attendeeEmailsJSON(), QStringLiteral("{}"));
    EXPECT_EQ(meeting->speakerLabelsJSON(), QStringLiteral("{}"));
    // Drafts start as an empty string, not as JSON. isEmpty() is true for a null QString too, so
    // the second check is what rules out null.
    EXPECT_TRUE(meeting->draftsJSON().isEmpty());
    EXPECT_FALSE(meeting->draftsJSON().isNull());
    // One value that is set makes the whole chain true, even when that value is itself empty, so
    // this proves that all ten are unset.
    EXPECT_FALSE(meeting->startTime() || meeting->endTime() || meeting->richNotesData() || meeting->audioData()
                 || meeting->audioDuration() || meeting->clientId() || meeting->projectId()
                 || meeting->extractionConfidence() || meeting->recurringGroupId() || meeting->sentimentConfidence());
    EXPECT_FALSE(meeting->isFavorite() || meeting->isProcessed() || meeting->isCalendarImport() || meeting->isIndexed());
    EXPECT_EQ(meeting->recurringIndex(), 0);
    EXPECT_TRUE(meeting->participantsString().isEmpty());
    EXPECT_TRUE(meeting->tagsString().isEmpty());
    // Equality is allowed but not required, so the check holds whether or not both stamps come
    // from the same clock reading.
    EXPECT_LE(meeting->createdAt(), meeting->updatedAt());
}

TEST(MeetingInitializer, JoinsListsAndStoresStatusText)
{
    const auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("x"), at("2026-03-01T10:00:00Z"), std::nullopt,
                                         MeetingStatus::inProgress, {QStringLiteral("Ann"), QStringLiteral("Lee, Sam")},
                                         QStringLiteral("Room 1"), {QStringLiteral("work"), QStringLiteral(" q3")});
    // The names are joined with a bare comma and no escaping, so the comma inside "Lee, Sam" acts
    // as a separator when read back: two names go in, and participants() returns three, each
    // trimmed.
    EXPECT_EQ(meeting->participantsString(), QStringLiteral("Ann,Lee, Sam"));
    EXPECT_EQ(meeting->participants(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Sam")}));
    // The space belongs to the tag " q3", not to the separator; tags are stored as given, without
    // trimming.
    EXPECT_EQ(meeting->tagsString(), QStringLiteral("work, q3"));
    EXPECT_EQ(meeting->statusRaw(), QStringLiteral("in_progress"));
    EXPECT_EQ(meeting->location(), QStringLiteral("Room 1"));
    EXPECT_EQ(Meeting::create(QUuid::createUuid(), {}, {}, {}, MeetingStatus::cancelled, {}, {}, {})->statusRaw(),
              QStringLiteral("cancelled"));
}

TEST(MeetingStatusText, ExactMatchOnly)
{
    const auto meeting = plainMeeting();
    // One text differs in case, one is unknown and one is empty. None maps to a status, yet the
    // record keeps the text unchanged, so an unrecognised stored status is not overwritten by
    // reading it.
    for (const char* text : {"Completed", "done", ""}) {
        meeting->setStatusRaw(QString::fromLatin1(text));
        EXPECT_FALSE(meetingStatusFromRaw(meeting->statusRaw())) << text;
        EXPECT_EQ(meeting->statusRaw(), QString::fromLatin1(text));
    }
    meeting->setStatusRaw(QStringLiteral("completed"));
    EXPECT_EQ(meetingStatusFromRaw(meeting->statusRaw()), MeetingStatus::completed);
    EXPECT_EQ(allMeetingStatuses().size(), 4);
}

TEST(MeetingDerived, DurationMinutes)
{
    struct Case {
        const char* name;
        std::optional<QDateTime> start;
        std::optional<QDateTime> end;
        std::optional<qint64> minutes;
    };
    const QDateTime start = at("2026-03-01T10:00:00Z");
    // Seconds are cut to whole minutes towards zero, not rounded or floored: 3599 s gives 59, -90
    // s gives -1 and -59 s gives 0. An end before the start is therefore reported as negative, not
    // refused, and a missing start or end gives no value at all.
    const Case cases[] = {
        {"59 minutes 59 seconds", start, at("2026-03-01T10:59:59Z"), 59},
        {"equal", start, start, 0},
        {"end 90 s before start", start, start.addSecs(-90), -1},
        {"end 59 s before start", start, start.addSecs(-59), 0},
        {"no start", std::nullopt, start, std::nullopt},
        {"no end", start, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto meeting = plainMeeting();
        meeting->setStartTime(c.start);
        meeting->setEndTime(c.end);
        EXPECT_EQ(meeting->durationMinutes(), c.minutes);
    }
}

TEST(MeetingDerived, HasAudioAndVectorSourceId)
{
    const auto meeting = plainMeeting();
    EXPECT_FALSE(meeting->hasAudio());
    // Presence depends on a value having been set, not on its length, so a recording of zero bytes
    // still counts as audio.
    meeting->setAudioData(QByteArray());
    EXPECT_TRUE(meeting->hasAudio());

    meeting->setId(QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")));
    const QString source = meeting->vectorSourceID();
    // The prefix "meeting:" takes 8 characters and the hyphenated id 36, which makes 44. The id is
    // set in lower case and must come out in upper case.
    EXPECT_EQ(source.size(), 44);
    EXPECT_EQ(source, QStringLiteral("meeting:E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    const QString hex = source.mid(8);
    EXPECT_EQ(hex, hex.toUpper());
}

TEST(MeetingIdentity, EqualityAndHashFollowIdAlone)
{
    const auto first = plainMeeting(QStringLiteral("A"));
    const auto second = plainMeeting(QStringLiteral("B"));
    // Now the ids agree while title and transcript differ, so equality can come from the id alone.
    // The hash has to agree too, since equal keys must hash alike in Qt's hash containers.
    second->setId(first->id());
    second->setTranscript(QStringLiteral("different"));
    EXPECT_TRUE(*first == *second);
    EXPECT_EQ(qHash(*first), qHash(*second));
    // The reverse case: the same title as the first meeting but an id of its own, so the two are
    // not equal.
    const auto copy = plainMeeting(QStringLiteral("A"));
    EXPECT_FALSE(*first == *copy);
}

TEST(MeetingSetters, OneMutationEachAndNoUpdatedAtStamp)
{
    const auto meeting = plainMeeting();
    CountingContext context;
    // Attached after creation, so the context sees the setters below and nothing from the
    // initializer.
    meeting->attach(&context, 1);
    const QDateTime updated = meeting->updatedAt();
    meeting->setTitle(QStringLiteral("Renamed"));
    meeting->setTranscript(QStringLiteral("**You:** hi"));
    meeting->setKeyTopics({KeyTopic::make(QStringLiteral("Budget"))});
    // Plain setters leave the stamp alone, unlike attachAudio and clearAudio, which set it
    // themselves.
    EXPECT_EQ(meeting->updatedAt(), updated);
    // Setting the key topics is reported under keyTopicsJSON, the stored field behind the list,
    // and as a single change.
    EXPECT_EQ(context.changedFields,
              (QList<int>{Meeting::index(Meeting::Field::title), Meeting::index(Meeting::Field::transcript),
                          Meeting::index(Meeting::Field::keyTopicsJSON)}));
    // The context was declared after the meeting and is destroyed first, so the record has to let
    // go of its pointer before the scope ends.
    meeting->detach();
}
