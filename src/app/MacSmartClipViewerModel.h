#pragma once

#include "app/MeetingClip.h"

#include <QObject>
#include <QQmlEngine>
#include <QTimer>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTemporaryDir;

namespace tanvo {

// One clip viewer window: the decoded clip's texts and the small audio player. The clip's
// audio is written to a private temporary folder when the view appears and removed with it
// when the view goes (the window closes).
class MacSmartClipViewerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY payloadChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY payloadChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY payloadChanged)
    Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY payloadChanged)
    Q_PROPERTY(QString lengthLabel READ lengthLabel NOTIFY payloadChanged)
    Q_PROPERTY(QString transcriptText READ transcriptText NOTIFY payloadChanged)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY payloadChanged)
    Q_PROPERTY(QString note READ note NOTIFY payloadChanged)
    Q_PROPERTY(bool hasContext READ hasContext NOTIFY payloadChanged)
    Q_PROPERTY(QString context READ context NOTIFY payloadChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY playerChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY playerChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playerChanged)
    Q_PROPERTY(double playerProgress READ playerProgress NOTIFY playerChanged)
    Q_PROPERTY(QString playPauseIcon READ playPauseIcon NOTIFY playerChanged)

public:
    static constexpr int progressIntervalMs = 100;

    explicit MacSmartClipViewerModel(QObject* parent = nullptr);
    ~MacSmartClipViewerModel() override;

    // Reads and decodes a clip file. On failure gives nothing and sets `error` to the alert's
    // informative text. Safe on a worker thread.
    static std::optional<SmartClipPayload> readClipFile(const QString& path, QString* error);

    // The most characters of one clip text the viewer lays out, and of a title or name.
    static constexpr int maximumShownCharacters = 20000;
    static constexpr int maximumShownTitleCharacters = 300;
    // `text` as the viewer shows it: at most `limit` characters, the rest named in a last line,
    // with a break opportunity (a zero-width space) in every run of 200 characters without one,
    // so that no line is too long to lay out.
    static QString displayText(const QString& text, int limit = maximumShownCharacters);

    void setPayload(const SmartClipPayload& payload);
    const SmartClipPayload& payload() const { return m_payload; }

    QString windowTitle() const;
    QString headerTitle() const;
    QString subtitle() const;
    bool hasAudio() const { return m_payload.audioBase64.has_value(); }
    QString lengthLabel() const;
    QString transcriptText() const;
    bool hasNote() const { return !m_payload.note.isEmpty(); }
    QString note() const { return displayText(m_payload.note); }
    bool hasContext() const { return !m_payload.context.isEmpty(); }
    QString context() const { return displayText(m_payload.context); }
    bool hasPlayer() const { return m_player != nullptr; }
    QString statusLabel() const;
    bool isPlaying() const { return m_isPlaying; }
    double playerProgress() const { return m_playerProgress; }
    QString playPauseIcon() const;
    // The temporary audio file while the view is on screen; empty otherwise.
    QString temporaryAudioPath() const { return m_audioPath; }

    Q_INVOKABLE void preparePlayer();
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void stopPlayback();
    void updateProgress();

signals:
    void payloadChanged();
    void playerChanged();

private:
    void startPlayer(const QString& path);
    void releasePlayer();

    SmartClipPayload m_payload;
    std::unique_ptr<QTemporaryDir> m_audioFolder;
    QString m_audioPath;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audioOutput = nullptr;
    QTimer m_progressTimer;
    bool m_isPlaying = false;
    double m_playerProgress = 0;
    // Counts audio preparations; a finished one that is not the latest is dropped.
    int m_preparation = 0;
};

}  // namespace tanvo
