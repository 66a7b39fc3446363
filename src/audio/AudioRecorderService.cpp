/*
 * Plays one recording at a time from bytes in memory through Qt Multimedia. Starting a playback
 * stops the previous one, writes the bytes to a temporary file, has AudioFiles measure it and
 * hands its path to a new player. While it plays, a timer copies the player's position into the
 * progress value, and the setters signal each change to observers. Stopping discards the player,
 * its output and the file, while reaching the end by itself resets the state and runs the
 * callback.
 */
#include "audio/AudioRecorderService.h"

#include "audio/AudioFiles.h"
#include "audio/TranscriptFormat.h"
#include "platform/TemporaryFiles.h"
#include "platform/DomainError.h"
#include "platform/Log.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace tanvo {
namespace {

void logPlayback(const QString& message)
{
    Log::writeLine(QStringLiteral("🔊 ") + message);
}

}  // namespace

// The variable must be set before Qt Multimedia loads its backend; the players here are created
// later, in play().
AudioRecorderService::AudioRecorderService(QObject* parent) : QObject(parent)
{
    // Qt 6.4 picks GStreamer on Linux unless told otherwise; the FFmpeg backend decodes the same
    // files as the rest of the application. An explicit choice of the user's is kept.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

AudioRecorderService::~AudioRecorderService() = default;

AudioRecorderService& AudioRecorderService::shared()
{
    // Allocated on first use and not destroyed with the other statics, so its Qt children are not
    // torn down after the application object has gone.
    static AudioRecorderService* instance = new AudioRecorderService();
    return *instance;
}

void AudioRecorderService::play(const QByteArray& data)
{
    // Runs first so that a failure below leaves the service idle, with no earlier player or file
    // behind it.
    stopPlayback();

    if (!m_folder)
        m_folder = std::make_unique<QTemporaryDir>(TemporaryFiles::folderTemplate(QStringLiteral("playback")));
    const QString path = m_folder->filePath(QStringLiteral("playback_%1").arg(++m_fileCounter));
    {
        // The inner scope closes the file, so buffered bytes are written out before it is opened
        // again by path.
        QFile file(path);
        if (!m_folder->isValid() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            throw DomainError(QStringLiteral("AudioRecorderService"), 1,
                              QStringLiteral("The recording could not be prepared for playback."));
    }
    // The length, and a check that the bytes are audio at all, before anything plays.
    AudioFileInfo info;
    try {
        // The path has no suffix, so info() takes its FFmpeg branch and decodes the whole track to
        // count frames; this call takes longer for longer recordings.
        info = AudioFiles::info(path);
    } catch (const DomainError&) {
        // Removed by hand because m_currentFile is not set yet, so stopPlayback() would not find
        // it.
        QFile::remove(path);
        throw DomainError(QStringLiteral("AudioRecorderService"), 2,
                          QStringLiteral("The recording could not be read as audio."));
    }
    // The negated test also rejects NaN.
    if (!(info.sampleRate > 0)) {
        QFile::remove(path);
        throw DomainError(QStringLiteral("AudioRecorderService"), 2,
                          QStringLiteral("The recording could not be read as audio."));
    }

    m_output = new QAudioOutput(this);
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(m_output);
    // A replaced player lives on until its deferred deletion; comparing it with m_player keeps its
    // late end-of-media from finishing the new playback.
    QPointer<QMediaPlayer> player(m_player);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this, player](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && player == m_player)
            playerFinished();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [](QMediaPlayer::Error, const QString& text) {
        logPlayback(QStringLiteral("Playback decode error: ") + (text.isEmpty() ? QStringLiteral("unknown") : text));
    });
    // From here stopPlayback() is responsible for deleting the file.
    m_currentFile = path;
    m_player->setSource(QUrl::fromLocalFile(path));

    setPlaybackDuration(info.durationSeconds());
    setPlaybackProgress(0);
    m_player->play();
    setPlaying(true);
    setPaused(false);
    startTimer();
    logPlayback(QStringLiteral("Started playback"));
}

void AudioRecorderService::startTimer()
{
    // Keeps a single timer when one is already running.
    stopTimer();
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Milliseconds to seconds: position 2500 gives 2.5.
        setPlaybackProgress(m_player ? double(m_player->position()) / 1000.0 : 0.0);
    });
    m_timer->start();
}

void AudioRecorderService::stopTimer()
{
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
}

void AudioRecorderService::pause()
{
    if (m_player)
        m_player->pause();
    setPaused(true);
    stopTimer();
    logPlayback(QStringLiteral("Paused playback"));
}

void AudioRecorderService::resume()
{
    if (m_player)
        m_player->play();
    setPaused(false);
    startTimer();
    logPlayback(QStringLiteral("Resumed playback"));
}

void AudioRecorderService::stopPlayback()
{
    stopTimer();
    if (m_player) {
        m_player->stop();
        // Deletion is deferred because this can run inside one of the player's own signals, for
        // instance when the finished callback starts another playback.
        m_player->deleteLater();
        m_player = nullptr;
    }
    if (m_output) {
        m_output->deleteLater();
        m_output = nullptr;
    }
    if (!m_currentFile.isEmpty()) {
        QFile::remove(m_currentFile);
        m_currentFile.clear();
    }
    setPlaying(false);
    setPaused(false);
    setPlaybackProgress(0);
    logPlayback(QStringLiteral("Stopped playback"));
}

void AudioRecorderService::seek(double seconds)
{
    if (m_player)
        m_player->setPosition(qint64(seconds * 1000.0));
    // Set at once, since no timer updates the progress while paused.
    setPlaybackProgress(seconds);
}

void AudioRecorderService::playerFinished()
{
    setPlaying(false);
    setPaused(false);
    setPlaybackProgress(0);
    stopTimer();
    // Called after the state is reset, so a callback that calls play() does not have its new
    // playback marked as stopped.
    if (onPlaybackFinished)
        onPlaybackFinished();
    logPlayback(QStringLiteral("Playback finished"));
}

QString AudioRecorderService::formatTime(double seconds)
{
    return TranscriptFormat::formatTime(seconds);
}

void AudioRecorderService::setPlaying(bool value)
{
    if (m_isPlaying == value)
        return;
    // Stored before the signal, so slots read the new value.
    m_isPlaying = value;
    emit isPlayingChanged();
}

void AudioRecorderService::setPaused(bool value)
{
    if (m_isPaused == value)
        return;
    m_isPaused = value;
    emit isPausedChanged();
}

void AudioRecorderService::setPlaybackProgress(double value)
{
    if (m_playbackProgress == value)
        return;
    m_playbackProgress = value;
    emit playbackProgressChanged();
}

void AudioRecorderService::setPlaybackDuration(double value)
{
    if (m_playbackDuration == value)
        return;
    m_playbackDuration = value;
    emit playbackDurationChanged();
}

}  // namespace tanvo
