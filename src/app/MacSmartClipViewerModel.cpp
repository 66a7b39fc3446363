/*
 * Turns a clip record into the texts of a viewer window and plays the clip's embedded audio. The
 * texts are computed from the payload at each read, so setPayload only has to announce the change.
 * For audio, preparePlayer makes a temporary folder, a worker decodes the audio into it, and
 * startPlayer builds the player back on this object's thread. togglePlayback then starts and
 * pauses it while a timer polls the position. releasePlayer undoes all of this, and the
 * preparation counter it raises makes late worker results void.
 */
#include "app/MacSmartClipViewerModel.h"

#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/TemporaryFiles.h"
#include "views/shared/TextBound.h"
#include "platform/WorkerPool.h"

#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tanvo {

MacSmartClipViewerModel::MacSmartClipViewerModel(QObject* parent) : QObject(parent)
{
    // Only configured here; the timer runs from togglePlayback's start of playback until a pause,
    // a stop, an error or the end.
    m_progressTimer.setInterval(progressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &MacSmartClipViewerModel::updateProgress);
}

MacSmartClipViewerModel::~MacSmartClipViewerModel()
{
    // Done while the members still exist: as a child object the player would otherwise be deleted
    // by QObject's destructor, after the folder holding its file had gone.
    stopPlayback();
}

std::optional<SmartClipPayload> MacSmartClipViewerModel::readClipFile(const QString& path, QString* error)
{
    QString failure;
    const std::optional<SmartClipPayload> payload = SmartClipPayload::readFile(path, &failure);
    // `error` may be null, and it is left untouched when the read succeeds.
    if (!payload && error)
        *error = QStringLiteral("The file may be corrupted or from an incompatible version. (") + failure + QLatin1Char(')');
    return payload;
}

QString MacSmartClipViewerModel::displayText(const QString& text, int limit)
{
    // The cut comes before the break opportunities are added, so the added characters do not count
    // against the limit. The notice counts from what was kept: 20,500 characters with 20,000 shown
    // gives 500.
    const QStringView shown = Text::startWithin(text, limit);
    QString result = Text::withBreakOpportunities(shown);
    if (shown.size() < text.size())
        result += QStringLiteral("\n\n") + TextBound::notShownNotice(text.size() - shown.size());
    return result;
}

// Leaves the player alone: audio already prepared stays that of the former clip until
// preparePlayer runs again.
void MacSmartClipViewerModel::setPayload(const SmartClipPayload& payload)
{
    m_payload = payload;
    emit payloadChanged();
}

QString MacSmartClipViewerModel::windowTitle() const
{
    return m_payload.meetingTitle.isEmpty() ? QStringLiteral("Meeting clip")
                                            : displayText(m_payload.meetingTitle, maximumShownTitleCharacters);
}

QString MacSmartClipViewerModel::headerTitle() const
{
    return m_payload.meetingTitle.isEmpty() ? QStringLiteral("Untitled meeting")
                                            : displayText(m_payload.meetingTitle, maximumShownTitleCharacters);
}

QString MacSmartClipViewerModel::subtitle() const
{
    const QLocale locale;
    const QDateTime local = m_payload.meetingDate.toLocalTime();
    QString text = locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ") +
                   locale.toString(local.time(), QLocale::ShortFormat) + QStringLiteral(" · ") +
                   formatClipTime(m_payload.startSeconds) + QStringLiteral(" – ") + formatClipTime(m_payload.endSeconds);
    if (m_payload.speaker && !m_payload.speaker->isEmpty())
        text += QStringLiteral(" · ") + displayText(*m_payload.speaker, maximumShownTitleCharacters);
    return text;
}

QString MacSmartClipViewerModel::lengthLabel() const
{
    // The difference is rounded once, so it can disagree with the subtitle's rounded ends: 0.4 to
    // 1.6 seconds reads "0:00 – 0:02" there and "0:01 clip" here. An end before the start gives
    // "0:00 clip".
    return formatClipTime(std::max(0.0, m_payload.endSeconds - m_payload.startSeconds)) + QStringLiteral(" clip");
}

QString MacSmartClipViewerModel::transcriptText() const
{
    return m_payload.transcript.isEmpty() ? QStringLiteral("No transcript captured.") : displayText(m_payload.transcript);
}

QString MacSmartClipViewerModel::statusLabel() const
{
    // Also the label while the worker is still writing the file and after a player error.
    if (!m_player)
        return QStringLiteral("Audio attached");
    return formatClipTime(m_player->position() / 1000.0) + QStringLiteral(" / ") + formatClipTime(m_player->duration() / 1000.0);
}

QString MacSmartClipViewerModel::playPauseIcon() const
{
    return m_isPlaying ? QStringLiteral("pause.circle.fill") : QStringLiteral("play.circle.fill");
}

void MacSmartClipViewerModel::preparePlayer()
{
    // Playback goes through FFmpeg, which the application depends on anyway; the GStreamer
    // backend needs plugins a desktop may lack. Chosen before the first player exists.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Drops the former player and folder first, so that preparing twice never leaves two of
    // either.
    releasePlayer();
    m_audioFolder = std::make_unique<QTemporaryDir>(TemporaryFiles::folderTemplate(QStringLiteral("clip")));
    if (!m_audioFolder->isValid() || !hasAudio()) {
        m_audioFolder.reset();
        emit playerChanged();
        return;
    }
    // Decoding tens of megabytes of Base64 and writing them happens off the main thread; a
    // newer request, or the view going, leaves the result unused.
    const int generation = ++m_preparation;
    const QString folder = m_audioFolder->path();
    // The worker gets copies of the payload and the path and touches no member. Passing `this` to
    // then() brings the continuation back to this object's thread and drops it if the object is
    // gone.
    QtConcurrent::run(WorkerPool::shared(), [payload = m_payload, folder] { return payload.writeAudioToFolder(folder); })
        .then(this, [this, generation](const std::optional<QString>& path) {
            if (generation != m_preparation || !m_audioFolder)
                return;
            if (!path) {
                m_audioFolder.reset();
                emit playerChanged();
                return;
            }
            startPlayer(*path);
        });
}

void MacSmartClipViewerModel::startPlayer(const QString& path)
{
    m_audioPath = path;
    m_player = new QMediaPlayer(this);
    m_audioOutput = new QAudioOutput(this);
    m_player->setAudioOutput(m_audioOutput);
    // The signal comes from the player itself, so the player is deleted later, not inside its own
    // call. The pointer is cleared at once, which turns hasPlayer false. The output and the folder
    // stay until releasePlayer.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& message) {
        Log::writeLine(QStringLiteral("⚠️ MacSmartClipViewer: player init failed: ") + message);
        m_progressTimer.stop();
        m_isPlaying = false;
        if (m_player) {
            m_player->deleteLater();
            m_player = nullptr;
        }
        emit playerChanged();
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, &MacSmartClipViewerModel::playerChanged);
    // Set after the connections, so an error or a duration reported while loading is not missed.
    m_player->setSource(QUrl::fromLocalFile(m_audioPath));
    emit playerChanged();
}

void MacSmartClipViewerModel::togglePlayback()
{
    if (!m_player)
        return;
    if (m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_player->pause();
        m_isPlaying = false;
        m_progressTimer.stop();
    } else {
        m_player->play();
        m_isPlaying = true;
        m_progressTimer.start();
    }
    emit playerChanged();
}

void MacSmartClipViewerModel::updateProgress()
{
    if (!m_player)
        return;
    const qint64 duration = m_player->duration();
    // The duration is 0 until the media is loaded, which must not be divided by. At 15,000 of
    // 60,000 ms the progress is 0.25.
    m_playerProgress = duration > 0 ? double(m_player->position()) / double(duration) : 0;
    // The end of the audio is noticed by this poll, which then stops its own timer.
    if (m_player->playbackState() != QMediaPlayer::PlayingState) {
        m_isPlaying = false;
        m_progressTimer.stop();
    }
    emit playerChanged();
}

void MacSmartClipViewerModel::stopPlayback()
{
    m_progressTimer.stop();
    if (m_player)
        m_player->stop();
    releasePlayer();
}

void MacSmartClipViewerModel::releasePlayer()
{
    // Makes a preparation still running on the worker stale.
    ++m_preparation;
    if (m_player) {
        // The order matters: the player lets go of the file and is deleted before its output, and
        // the folder is removed last, when nothing here holds the file open.
        m_player->setSource(QUrl());
        delete m_player;
        m_player = nullptr;
    }
    delete m_audioOutput;
    m_audioOutput = nullptr;
    m_isPlaying = false;
    // The clip's audio leaves the disk with the view.
    m_audioFolder.reset();
    m_audioPath.clear();
}

}  // namespace tanvo
