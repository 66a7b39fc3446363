// Meeting clip files: the JSON form (golden file), decoding rules, file names, the audio cut
// from a real recording, the playback file and the guards on what an opened clip may name.

#include "ExportTestSupport.h"

#include "integrations/MeetingClipService.h"
#include "models/Meeting.h"
#include "platform/Json.h"
#include "platform/Log.h"

#include "../../support/TestEnvironment.h"

#include <QDataStream>
#include <QDirIterator>
#include <QtEndian>

#include <cmath>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// A mono 16-bit PCM WAV file of a 440 Hz tone.
QByteArray toneWav(double seconds, int rate = 16000)
{
    const int samples = int(seconds * rate);
    QByteArray pcm;
    pcm.resize(samples * 2);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF");
    // The RIFF size leaves out its own eight bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data header make 36, plus the samples. Five seconds at 16000 Hz are 80000 samples,
    // 160000 bytes, so 160036 is written.
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    // In order: chunk length, PCM, one channel, sample rate, bytes per second, bytes per sample
    // frame, bits per sample. The byte rate and frame size must change together with the channel
    // count or sample width.
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    wav.append("data");
    u32(pcm.size());
    return wav + pcm;
}

// Speaker and audio stay unset so that the encoding test can check how absent values are written.
// The half seconds are exact in binary, so comparing the decoded payload for equality is sound.
// The title holds a slash and quotes, which matter both to JSON and to file names.
SmartClipPayload samplePayload()
{
    SmartClipPayload payload;
    payload.meetingTitle = QStringLiteral("Design: Q3/Q4 \"sync\"");
    payload.meetingDate = utc(2026, 3, 14, 15, 0);
    payload.startSeconds = 125.5;
    payload.endSeconds = 155.5;
    payload.transcript = QStringLiteral("You: ship it\nRemote: agreed");
    payload.context = QStringLiteral("You: before\nRemote: after");
    payload.note = QStringLiteral("Decision point");
    return payload;
}

// The pattern also matches the clip-playback- files, so a playback file that is not released would
// show up here as a leftover of the audio cut. Subfolders are not searched.
QStringList leftoverClipFiles()
{
    QStringList files;
    QDirIterator it(ExportSupport::privateTemporaryFolder(), {QStringLiteral("clip-*")}, QDir::Files);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

}  // namespace

TEST(MeetingClipFormat, EncodesSortedPrettyJsonAndDecodesLeniently)
{
    const QByteArray json = MacSmartClipService::encode(samplePayload());
    expectMatchesGolden(json, QStringLiteral("clip.meetingclip"));
    // Shows that the slash is written as it is and not as an escaped \/, which JSON would also
    // allow.
    EXPECT_TRUE(json.contains("Q3/Q4"));
    // Unset optional values are left out of the object altogether, not written as null. Decoding
    // accepts both forms, as the null speaker below shows, and ignores a key it does not know.
    EXPECT_FALSE(json.contains("speaker"));
    EXPECT_FALSE(json.contains("audioBase64"));
    EXPECT_EQ(MacSmartClipService::decode(json), samplePayload());

    auto object = *Json::parse(json);
    object["speaker"] = nullptr;
    object["extra"] = 3;
    EXPECT_EQ(MacSmartClipService::decode(Json::dumpUtf8(object)), samplePayload());
    for (const char* key : {"version", "meetingTitle", "meetingDate", "startSeconds", "endSeconds", "transcript", "context", "note"}) {
        SCOPED_TRACE(key);
        // The object is parsed afresh for each key, so exactly one is missing and the error can
        // only come from that one.
        auto missing = *Json::parse(json);
        missing.erase(key);
        EXPECT_THROW(MacSmartClipService::decode(Json::dumpUtf8(missing)), Json::DecodeError);
    }
    // Starts again from the good object, so the refusal is due to the date being a number instead
    // of the encoded text form.
    object = *Json::parse(json);
    object["meetingDate"] = 795000000.0;
    EXPECT_THROW(MacSmartClipService::decode(Json::dumpUtf8(object)), Json::DecodeError);
    EXPECT_THROW(MacSmartClipService::decode("not json"), Json::DecodeError);
}

TEST(MeetingClipFormat, SuggestedFileNames)
{
    struct Case {
        QString title;
        double start;
        QString expected;
    };
    // The start is cut down to whole seconds and minutes are not carried into hours: 125.7 gives
    // 2-05, 59.9 gives 0-59 and 3725 gives 62-05. In the last row the ending " — 1-01.meetingclip"
    // takes 21 bytes, which leaves 234 for the title, or 78 characters of three bytes.
    const Case cases[] = {
        {QStringLiteral("Design: Q3/Q4"), 125.7, QStringLiteral("Design- Q3-Q4 — 2-05.meetingclip")},
        {QStringLiteral("   "), 0, QStringLiteral("Meeting clip — 0-00.meetingclip")},
        {QStringLiteral("Long"), 3725, QStringLiteral("Long — 62-05.meetingclip")},
        {QStringLiteral("a\\b"), 59.9, QStringLiteral("a-b — 0-59.meetingclip")},
        // Never a hidden file.
        {QStringLiteral("..profile"), 1, QStringLiteral("profile — 0-01.meetingclip")},
        {QStringLiteral(" . ."), 1, QStringLiteral("Meeting clip — 0-01.meetingclip")},
        // A file name holds 255 bytes: the title gives way, the time and extension stay.
        {QString(100, QChar(0x4E2D)), 61, QString(78, QChar(0x4E2D)) + QStringLiteral(" — 1-01.meetingclip")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        SmartClipPayload payload = samplePayload();
        payload.meetingTitle = c.title;
        payload.startSeconds = c.start;
        EXPECT_EQ(MacSmartClipService::suggestedFileName(payload), c.expected);
    }
}

TEST(MeetingClipContext, WindowsOfTranscriptSegments)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("M"), utc(2026, 3, 14), std::nullopt,
                                   MeetingStatus::completed, {}, QString(), {});
    meeting->setTranscript(QString(2000, u'x'));
    // Without segments the plain transcript is used, limited to 800 characters.
    EXPECT_EQ(MacSmartClipService::surroundingContext(*meeting, 100, 130), QString(800, u'x'));
    // The results below fit a context window reaching 60 seconds beyond the clip on both sides, 40
    // to 190 here, with a segment having to lie wholly inside. The one from 30 starts too early,
    // the one at 40 just fits, and the one ending at 191 is a second too long.
    EXPECT_TRUE(meeting->setTranscriptSegments({
        {QUuid::createUuid(), 30, 45, QStringLiteral("You"), QStringLiteral("early")},
        {QUuid::createUuid(), 40, 60, std::nullopt, QStringLiteral("no speaker")},
        {QUuid::createUuid(), 110, 120, QStringLiteral("Remote"), QStringLiteral("inside")},
        {QUuid::createUuid(), 150, 191, QStringLiteral("You"), QStringLiteral("ends too late")},
    }));
    EXPECT_EQ(MacSmartClipService::surroundingContext(*meeting, 100, 130), QStringLiteral("no speaker\nRemote: inside"));
    // Once segments exist, a window holding none gives an empty context; it does not go back to
    // the plain transcript, which is still set.
    EXPECT_EQ(MacSmartClipService::surroundingContext(*meeting, 500, 530), QString());
    MeetingHighlight highlight;
    highlight.text = QStringLiteral("the highlight");
    // The excerpt takes no margin around the clip, so the segment from 40 to 60 drops out. When no
    // segment falls inside, the highlight's own text is used instead.
    EXPECT_EQ(MacSmartClipService::clipTranscriptExcerpt(*meeting, highlight, 105, 135), QStringLiteral("Remote: inside"));
    EXPECT_EQ(MacSmartClipService::clipTranscriptExcerpt(*meeting, highlight, 400, 430), QStringLiteral("the highlight"));
}

TEST(MeetingClipAudio, CutsTheWindowAndRemovesItsTemporaryFiles)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("M"), utc(2026, 3, 14), std::nullopt,
                                   MeetingStatus::completed, {}, QString(), {});
    EXPECT_FALSE(MacSmartClipService::audioExcerpt(*meeting, 0, 2));
    meeting->attachAudio(toneWav(5), 5, QStringLiteral("wav"));
    // A window of no length gives no excerpt, even though there is audio now.
    EXPECT_FALSE(MacSmartClipService::audioExcerpt(*meeting, 2, 2));

    // The negative start is pulled up to 0, so the cut lasts two seconds and not three; the
    // duration check further down relies on this.
    const auto excerpt = MacSmartClipService::audioExcerpt(*meeting, -1, 2);
    ASSERT_TRUE(excerpt);
    EXPECT_EQ(excerpt->second, "m4a");
    const QByteArray m4a = QByteArray::fromBase64(excerpt->first.toLatin1());
    // An MP4 file opens with a box whose first four bytes are its length and the next four its
    // type, hence the offset. The mp4a entry then shows that the track is AAC or a relative of it.
    EXPECT_EQ(m4a.mid(4, 4), "ftyp");
    EXPECT_TRUE(m4a.contains("mp4a"));
    EXPECT_TRUE(leftoverClipFiles().isEmpty()) << leftoverClipFiles().join(u' ').toStdString();

    const QString folder = makeTemporaryFolder(QStringLiteral("clipaudio"));
    const QString path = writeTemporary(folder, QStringLiteral("cut.m4a"), m4a);
    const auto probe = runTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                           QStringLiteral("format=duration"), QStringLiteral("-of"),
                                                           QStringLiteral("csv=p=0"), path});
    // The length is checked only where ffprobe ran successfully. The tolerance is needed because
    // AAC is stored in frames of a fixed number of samples, so a cut seldom ends exactly on the
    // requested second.
    if (probe.exitCode == 0)
        EXPECT_NEAR(probe.output.trimmed().toDouble(), 2.0, 0.15) << probe.output.toStdString();

    // A stored format that is not a plain extension never names a file; the bytes still decode.
    meeting->setAudioFormat(QStringLiteral("../../evil"));
    EXPECT_TRUE(MacSmartClipService::audioExcerpt(*meeting, 1, 2));
    meeting->setAudioData(QByteArray("not audio at all"));
    EXPECT_FALSE(MacSmartClipService::audioExcerpt(*meeting, 1, 2));
    // Checked again after the failed decode, since the temporary files have to go on that path
    // too.
    EXPECT_TRUE(leftoverClipFiles().isEmpty());
}

TEST(MeetingClipPlayback, WritesOnlySafeAudio)
{
    SmartClipPayload payload = samplePayload();
    EXPECT_FALSE(MacSmartClipService::playbackAudioURL(payload));
    // The text is sound base64 but for the line break, which is enough to have it refused.
    payload.audioBase64 = QStringLiteral("AAEC\nAwQ=");
    EXPECT_FALSE(MacSmartClipService::playbackAudioURL(payload));
    payload.audioBase64 = QString::fromLatin1(QByteArray("audio bytes").toBase64());
    const auto path = MacSmartClipService::playbackAudioURL(payload);
    ASSERT_TRUE(path);
    // No format was set in the payload, so the extension falls back to m4a.
    EXPECT_TRUE(path->endsWith(QStringLiteral(".m4a")));
    EXPECT_TRUE(QFileInfo(*path).fileName().startsWith(QStringLiteral("clip-playback-")));
    EXPECT_TRUE(path->startsWith(ExportSupport::privateTemporaryFolder()));
    MacSmartClipService::releasePlaybackAudio(*path);
    EXPECT_FALSE(QFile::exists(*path));

    // The audio set above was accepted, so each refusal here comes from the format alone: path
    // separators, an empty text, or one too long for an extension.
    for (const QString format : {QStringLiteral("../x"), QStringLiteral("m4a/../../y"), QString(), QStringLiteral("waytoolongext")}) {
        SCOPED_TRACE(format.toStdString());
        payload.audioFormat = format;
        EXPECT_FALSE(MacSmartClipService::playbackAudioURL(payload));
    }
    payload.audioFormat = QStringLiteral("wav");
    // Three bytes over the limit are one whole base64 group, so the encoded text is longer as
    // well. The format is set back to a plain one first, which leaves the size as the reason for
    // refusal.
    payload.audioBase64 = QString::fromLatin1(QByteArray(MacSmartClipService::maxDecodedAudioBytes + 3, 'a').toBase64());
    EXPECT_FALSE(MacSmartClipService::playbackAudioURL(payload));
}

TEST(MeetingClipShare, SavesThroughThePanelWithItsExtension)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Sync/Plan"), utc(2026, 3, 14, 15), std::nullopt,
                                   MeetingStatus::completed, {}, QString(), {});
    meeting->attachAudio(toneWav(4), 4, QString());
    MeetingHighlight highlight;
    // The highlight lies at 3 seconds in a recording of 4, so the clip window is cut at both ends
    // and comes out as 0 to 4. The proposed name carries the clip's start, 0-00, and not the
    // highlight's time.
    highlight.timestamp = 3;
    highlight.text = QStringLiteral("moment");
    highlight.note = QStringLiteral("my note");
    const QString folder = makeTemporaryFolder(QStringLiteral("clipshare"));
    ScriptedInteraction script;
    script.savePath = folder + QStringLiteral("/notes.json");
    MacSmartClipService service(script.interaction());
    const auto saved = service.shareHighlightAsClip(*meeting, highlight);
    ASSERT_TRUE(saved);
    // A different extension is kept and the clip extension added after it. A path that already
    // ends in it, in whatever case, is left alone, as the upper-case name below shows.
    EXPECT_EQ(*saved, folder + QStringLiteral("/notes.json.meetingclip"));
    ASSERT_EQ(script.panels.size(), 1);
    EXPECT_EQ(script.panels[0].title, "Export smart clip");
    EXPECT_EQ(script.panels[0].message, "Choose where to save the .meetingclip file");
    EXPECT_EQ(script.panels[0].proposedName, "Sync-Plan — 0-00.meetingclip");
    QFile file(*saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SmartClipPayload read = MacSmartClipService::decode(file.readAll());
    EXPECT_EQ(read.startSeconds, 0);
    EXPECT_EQ(read.endSeconds, 4);
    EXPECT_EQ(read.transcript, "moment");
    EXPECT_EQ(read.note, "my note");
    EXPECT_EQ(read.audioFormat, "m4a");
    EXPECT_TRUE(read.audioBase64 && !read.audioBase64->isEmpty());

    script.savePath = folder + QStringLiteral("/CLIP.MEETINGCLIP");
    EXPECT_EQ(service.saveClipFile("{}", QStringLiteral("x")), script.savePath);
    LogCapture log;
    script.savePath = folder + QStringLiteral("/missing/clip");
    EXPECT_FALSE(service.saveClipFile("{}", QStringLiteral("x")));
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ MacSmartClipService: write failed: ")));
    // The failure is shown as well, with the write error's text.
    ASSERT_EQ(script.alerts.size(), 1);
    EXPECT_TRUE(script.alerts.first().startsWith(QStringLiteral("Couldn't save the clip | "))) << script.alerts.first().toStdString();
    EXPECT_GT(script.alerts.first().size(), QStringLiteral("Couldn't save the clip | ").size());
}
