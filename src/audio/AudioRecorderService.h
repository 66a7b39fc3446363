#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTemporaryDir;
class QTimer;

namespace tanvo {

// Plays back a stored recording (the bytes of a complete audio file, such as a meeting's M4A)
// and publishes whether it plays, whether it is paused, the position and the length. One shared
// instance; main thread only. The bytes are played from a private temporary file through Qt
// Multimedia's FFmpeg backend (the decoders the rest of the application uses).
class AudioRecorderService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(double playbackProgress READ playbackProgress NOTIFY playbackProgressChanged)
    Q_PROPERTY(double playbackDuration READ playbackDuration NOTIFY playbackDurationChanged)

public:
    explicit AudioRecorderService(QObject* parent = nullptr);
    ~AudioRecorderService() override;
    static AudioRecorderService& shared();

    bool isPlaying() const { return m_isPlaying; }
    bool isPaused() const { return m_isPaused; }
    // Seconds.
    double playbackProgress() const { return m_playbackProgress; }
    double playbackDuration() const { return m_playbackDuration; }
    bool hasPlayer() const { return m_player != nullptr; }

    // Run when a recording plays to its end.
    std::function<void()> onPlaybackFinished;

    // Stops what plays and plays `data` from the start. Throws DomainError("AudioRecorderService")
    // when the bytes are not audio it can decode; the service is then stopped.
    void play(const QByteArray& data);
    void pause();
    void resume();
    void stopPlayback();
    // Moves to `seconds` (only the published position when nothing is loaded).
    void seek(double seconds);

    // "m:ss" under an hour, "h:mm:ss" from an hour on, whole seconds truncated.
    static QString formatTime(double seconds);

    // The names the meeting detail calls.
    void playAudio(const QByteArray& data) { play(data); }
    void pausePlayback() { pause(); }
    void resumePlayback() { resume(); }

signals:
    void isPlayingChanged();
    void isPausedChanged();
    void playbackProgressChanged();
    void playbackDurationChanged();

private:
    void startTimer();
    void stopTimer();
    void playerFinished();
    void setPlaying(bool value);
    void setPaused(bool value);
    void setPlaybackProgress(double value);
    void setPlaybackDuration(double value);

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<QTemporaryDir> m_folder;
    bool m_isPlaying = false;
    bool m_isPaused = false;
    double m_playbackProgress = 0;
    double m_playbackDuration = 0;
    int m_fileCounter = 0;
    QString m_currentFile;
};

}  // namespace tanvo
