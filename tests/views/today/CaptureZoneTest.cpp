// The drop-to-import zone over the real media import and document index: a dropped WAV of
// Festival speech becomes a stored meeting with a transcript (staged in a private folder that
// is gone afterwards), the zone follows the import to its result card and back, a dropped PDF
// is indexed as a document, and every file that cannot be imported says why while the zone
// stays ready for the next one.
#include "TodayFixture.h"

#include "integrations/search/MacPDFIndexService.h"
#include "integrations/search/MacUniversalCaptureService.h"
#include "platform/Ids.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "views/today/MacUniversalCaptureZoneModel.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The zone over its own capture service (real speech, analysis that records its calls) and
// document index (a vector store in the fixture's store), staging in a folder of its own so
// staging folders can be counted.
struct ZoneFixture {
    TodayFixture store;
    QString temporary = makeTemporaryFolder(QStringLiteral("zone-tmp"));
    QList<QString> analysed;
    MacUniversalCaptureService capture{{}, [this](std::shared_ptr<Meeting> meeting, DataContext*) -> QCoro::Task<void> {
                                           analysed.append(meeting->title());
                                           co_return;
                                       }};
    VectorDBService vectors{std::make_shared<SentenceEmbedder>(), [this]() -> DataContext& { return store.context(); }};
    QString documents = makeTemporaryFolder(QStringLiteral("documents"));
    MacPDFIndexService index{[this]() -> VectorDBService& { return vectors; }, [this]() -> UserDefaults& { return store.defaults; },
                             documents};
    MacUniversalCaptureZoneModel zone{&store.context(), capture, index, AppNotificationCenter::shared(), temporary};

    QStringList stagingFolders() const
    {
        return QDir(temporary).entryList({QStringLiteral("UniversalCaptureDrops*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // Drops the files and waits for the import it started to return.
    bool drop(const QList<QUrl>& files)
    {
        QSignalSpy finished(&zone, &MacUniversalCaptureZoneModel::importFinished);
        if (!zone.handleDrop(files))
            return false;
        EXPECT_TRUE(waitUntil([&] { return finished.count() > 0; }, 240000));
        return true;
    }
};

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QString writePdf(const QString& path, const QString& text)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(12);
    painter.setFont(font);
    painter.drawText(QRect(200, 200, 8000, 4000), Qt::TextWordWrap, text);
    painter.end();
    return path;
}

}  // namespace

TEST(CaptureZone, ADroppedRecordingBecomesATranscribedMeeting)
{
    ZoneFixture fixture;
    const QString recording = speechFile(QStringLiteral("The budget review is scheduled for Thursday morning."));
    const QString dropped = QFileInfo(recording).absolutePath() + QStringLiteral("/Budget_review-call.wav");
    ASSERT_TRUE(QFile::copy(recording, dropped));
    EXPECT_EQ(fixture.zone.content(), QStringLiteral("dropArea"));
    EXPECT_TRUE(fixture.zone.acceptsDrops());

    QStringList seen;
    QObject::connect(&fixture.zone, &MacUniversalCaptureZoneModel::stateChanged, [&] {
        const QString state = fixture.zone.content() + u' ' + fixture.zone.phaseLabel() + u' ' + fixture.zone.percentText();
        if (seen.isEmpty() || seen.last() != state)
            seen.append(state);
    });
    // Only the first dropped file is imported.
    ASSERT_TRUE(fixture.drop({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(recording)}));
    EXPECT_TRUE(seen.contains(QStringLiteral("progress Loading audio… 5%")));
    EXPECT_TRUE(seen.contains(QStringLiteral("progress Transcribing & diarizing… 20%")));
    EXPECT_TRUE(seen.contains(QStringLiteral("progress Analysing meeting… 95%")));

    const auto meetings = fixture.store.context().fetch<Meeting>();
    ASSERT_EQ(meetings.size(), 1);
    const auto meeting = meetings.front();
    EXPECT_EQ(meeting->title(), QStringLiteral("Budget review call"));
    EXPECT_EQ(meeting->audioFormat(), QStringLiteral("wav"));
    EXPECT_NE(meeting->transcript().toLower().indexOf(QStringLiteral("thursday")), -1) << meeting->transcript().toStdString();
    EXPECT_FALSE(meeting->transcriptSegments().isEmpty());
    EXPECT_EQ(fixture.analysed, QStringList{QStringLiteral("Budget review call")});
    // The staging folder went with the import; the dropped file stays where it was.
    EXPECT_TRUE(fixture.stagingFolders().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dropped));

    // The result card: "Open" as often as wanted, then back to the drop area.
    EXPECT_EQ(fixture.zone.content(), QStringLiteral("result"));
    EXPECT_FALSE(fixture.zone.acceptsDrops());
    EXPECT_FALSE(fixture.zone.handleDrop({QUrl::fromLocalFile(recording)}));
    EXPECT_TRUE(fixture.zone.canOpenResult());
    EXPECT_EQ(fixture.zone.resultTitle(), QStringLiteral("Imported"));
    PostedNotifications posted;
    fixture.zone.openMeeting();
    fixture.zone.openMeeting();
    ASSERT_EQ(posted.posts.size(), 2);
    for (const auto& post : posted.posts) {
        EXPECT_EQ(post.first, QStringLiteral("macNavigateToMeeting"));
        EXPECT_EQ(post.second.value(QStringLiteral("meetingID")).toString(), uuidText(meeting->id()));
    }
    EXPECT_EQ(fixture.zone.content(), QStringLiteral("result"));
    fixture.zone.dismissResult();
    EXPECT_EQ(fixture.zone.content(), QStringLiteral("dropArea"));
    EXPECT_EQ(fixture.capture.phase().kind, MacUniversalCaptureService::Phase::Kind::idle);
    EXPECT_EQ(fixture.capture.progress(), 0.0);
    EXPECT_TRUE(fixture.zone.errorText().isEmpty());
}

TEST(CaptureZone, ADroppedDocumentIsIndexed)
{
    ZoneFixture fixture;
    const QString folder = makeTemporaryFolder(QStringLiteral("drops"));
    const QString pdf = writePdf(folder + QStringLiteral("/Statement of work.pdf"),
                                 QStringLiteral("The statement of work covers the migration of the billing platform."));
    EXPECT_EQ(MacUniversalCaptureZoneModel::kindOfFile(pdf), MacUniversalCaptureZoneModel::Kind::document);
    ASSERT_TRUE(fixture.drop({QUrl::fromLocalFile(pdf)}));
    EXPECT_EQ(fixture.zone.content(), QStringLiteral("result"));
    EXPECT_EQ(fixture.zone.resultTitle(), QStringLiteral("Indexed"));
    EXPECT_FALSE(fixture.zone.canOpenResult());
    ASSERT_EQ(fixture.index.indexedDocuments().size(), 1);
    EXPECT_GT(fixture.index.indexedDocuments().first().chunkCount, 0);
    EXPECT_TRUE(fixture.store.context().fetch<Meeting>().isEmpty());
    fixture.zone.dismissResult();
    EXPECT_EQ(fixture.zone.content(), QStringLiteral("dropArea"));

    // A document the index cannot read says why.
    const QString empty = writeFile(folder + QStringLiteral("/empty.txt"), "   \n");
    ASSERT_TRUE(fixture.drop({QUrl::fromLocalFile(empty)}));
    EXPECT_EQ(fixture.zone.content(), QStringLiteral("dropArea"));
    EXPECT_TRUE(fixture.zone.errorText().startsWith(QStringLiteral("Couldn’t index “empty.txt”: "))) << fixture.zone.errorText().toStdString();
}

TEST(CaptureZone, FilesThatCannotBeImportedSayWhy)
{
    ZoneFixture fixture;
    const QString folder = makeTemporaryFolder(QStringLiteral("drops"));
    const QString picture = writeFile(folder + QStringLiteral("/photo.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'));

    struct Case {
        const char* name;
        QList<QUrl> drop;
        bool taken;
        QString error;
    };
    const Case cases[] = {
        {"nothing dropped", {}, false, QString()},
        {"a remote address", {QUrl(QStringLiteral("https://example.com/a.wav"))}, false,
         QStringLiteral("Only files on this computer can be imported.")},
        {"a folder", {QUrl::fromLocalFile(folder)}, false, QStringLiteral("“") + QFileInfo(folder).fileName() + QStringLiteral("” is a folder. Drop an audio, video or document file.")},
        {"a missing file", {QUrl::fromLocalFile(folder + QStringLiteral("/gone.wav"))}, false, QStringLiteral("“gone.wav” could not be found.")},
        {"a picture", {QUrl::fromLocalFile(picture)}, true, QStringLiteral("Unsupported file type: .png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixture.drop(c.drop), c.taken);
        EXPECT_EQ(fixture.zone.errorText(), c.error);
        // The zone stays ready for the next file, and nothing was staged or stored.
        EXPECT_EQ(fixture.zone.content(), QStringLiteral("dropArea"));
        EXPECT_TRUE(fixture.zone.acceptsDrops());
        EXPECT_TRUE(fixture.stagingFolders().isEmpty());
        EXPECT_TRUE(fixture.store.context().fetch<Meeting>().isEmpty());
    }
    // A recording that cannot be decoded says so; its bytes stay with the meeting the import
    // made, and the zone is ready again.
    const QString broken = writeFile(folder + QStringLiteral("/broken.wav"), QByteArray("RIFF") + QByteArray(200, '\x7f'));
    EXPECT_TRUE(fixture.drop({QUrl::fromLocalFile(broken)}));
    EXPECT_TRUE(fixture.zone.errorText().startsWith(QStringLiteral("Transcription failed: "))) << fixture.zone.errorText().toStdString();
    EXPECT_EQ(fixture.zone.content(), QStringLiteral("dropArea"));
    EXPECT_TRUE(fixture.zone.acceptsDrops());
    EXPECT_TRUE(fixture.stagingFolders().isEmpty());
    const auto kept = fixture.store.context().fetch<Meeting>();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first()->title(), QStringLiteral("broken"));
    EXPECT_EQ(kept.first()->audioData().value_or(QByteArray()), QByteArray("RIFF") + QByteArray(200, '\x7f'));
    EXPECT_TRUE(fixture.analysed.isEmpty());

    // A recording without an extension is staged with the one its content calls for.
    const QString bare = folder + QStringLiteral("/recording");
    ASSERT_TRUE(QFile::copy(speechFile(QStringLiteral("Hello.")), bare));
    EXPECT_EQ(MacUniversalCaptureZoneModel::stagingExtension(bare), QStringLiteral("wav"));
    EXPECT_EQ(MacUniversalCaptureZoneModel::kindOfFile(bare), MacUniversalCaptureZoneModel::Kind::media);
    EXPECT_EQ(MacUniversalCaptureZoneModel::stagedFileName(folder + QStringLiteral("/.wav"), QStringLiteral("wav")),
              QStringLiteral("Imported recording.wav"));
    EXPECT_EQ(MacUniversalCaptureZoneModel::stagedFileName(folder + QStringLiteral("/a.b.MP3"), QStringLiteral("MP3")), QStringLiteral("a.b.MP3"));
}

TEST(CaptureZone, AFailedStagingOrAMissingStoreIsReported)
{
    const QString recording = speechFile(QStringLiteral("Short note."));
    {
        ZoneFixture fixture;
        // A staging place that cannot hold folders: the staging copy fails.
        const QString blocker = writeFile(fixture.temporary + QStringLiteral("/not-a-folder"), "x");
        MacUniversalCaptureZoneModel zone(&fixture.store.context(), fixture.capture, fixture.index, AppNotificationCenter::shared(),
                                          blocker + QStringLiteral("/tmp"));
        QSignalSpy finished(&zone, &MacUniversalCaptureZoneModel::importFinished);
        ASSERT_TRUE(zone.handleDrop({QUrl::fromLocalFile(recording)}));
        ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }));
        EXPECT_TRUE(zone.errorText().contains(QStringLiteral("couldn’t be copied for import"))) << zone.errorText().toStdString();
        EXPECT_EQ(zone.content(), QStringLiteral("dropArea"));
        EXPECT_TRUE(fixture.store.context().fetch<Meeting>().isEmpty());
    }
    {
        // Without a store the import refuses before it begins; the zone says so.
        ZoneFixture fixture;
        MacUniversalCaptureZoneModel storeless(nullptr, fixture.capture, fixture.index, AppNotificationCenter::shared());
        QSignalSpy finished(&storeless, &MacUniversalCaptureZoneModel::importFinished);
        storeless.pickFile(QUrl::fromLocalFile(recording));
        ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }));
        EXPECT_EQ(storeless.errorText(), QStringLiteral("Universal Capture isn't ready yet — try again in a moment."));
        EXPECT_EQ(storeless.content(), QStringLiteral("dropArea"));
        // A picked file is imported where it lies: nothing was staged.
        EXPECT_TRUE(fixture.stagingFolders().isEmpty());
    }
}

TEST(CaptureZone, ThePickerOffersTheImportableTypes)
{
    ZoneFixture fixture;
    const QStringList filters = fixture.zone.pickerNameFilters();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], QStringLiteral("Audio and video (*.m4a *.mp3 *.wav *.aiff *.aac *.caf *.mp4 *.mov)"));
    EXPECT_TRUE(filters[1].contains(QStringLiteral("*.pdf")));
}
