#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tanvo {

// What the shell reads of the recording and asks of it. The audio-capture service publishes its
// state here (it registers its own subclass with setShared() and overrides the three actions);
// until one is registered, the shared instance reports that nothing is being recorded.
//
// All members are used on the main thread.
class MacCaptureControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY stateChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY stateChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    // The recorded meeting's id in upper-case UUID text; empty when none is attached.
    Q_PROPERTY(QString activeMeetingID READ activeMeetingID NOTIFY stateChanged)
    Q_PROPERTY(bool isFinalizingTranscription READ isFinalizingTranscription NOTIFY stateChanged)
    Q_PROPERTY(QString finalizeStatus READ finalizeStatus NOTIFY stateChanged)
    // One line about a recording that did not end as recordings do (cut off by a killed process,
    // stopped by a full disk); empty when there is nothing to say.
    Q_PROPERTY(QString recordingNotice READ recordingNotice NOTIFY recordingNoticeChanged)

public:
    struct State {
        bool isCapturing = false;
        bool isPaused = false;
        double duration = 0;  // seconds
        QString activeMeetingID;
        bool isFinalizingTranscription = false;
        QString finalizeStatus;
        bool operator==(const State&) const = default;
    };

    using QObject::QObject;

    static MacCaptureControl& shared();
    // Registers the capture service's instance (owned by the caller); nullptr restores the idle one.
    static void setShared(MacCaptureControl* control);

    bool isCapturing() const { return m_state.isCapturing; }
    bool isPaused() const { return m_state.isPaused; }
    double duration() const { return m_state.duration; }
    QString activeMeetingID() const { return m_state.activeMeetingID; }
    bool isFinalizingTranscription() const { return m_state.isFinalizingTranscription; }
    QString finalizeStatus() const { return m_state.finalizeStatus; }
    const State& state() const { return m_state; }

    // Publishes a new state; emits only what changed.
    void setState(const State& state);
    QString recordingNotice() const { return m_recordingNotice; }
    void setRecordingNotice(const QString& text);
    // The user has read the notice.
    virtual void dismissRecordingNotice() { setRecordingNotice({}); }

    // Pauses a running, unpaused capture; otherwise does nothing.
    virtual void pauseCapture() {}
    // Resumes a paused capture. Returns false with `error` set when restarting failed (the
    // capture then stays paused).
    virtual bool resumeCapture(QString* error)
    {
        Q_UNUSED(error);
        return true;
    }
    // Ends a running capture so that its recording is kept (saved with its meeting), then
    // calls `done` on the main thread. Used before the process ends. Without a capture it calls
    // `done` at once.
    virtual void stopKeepingRecording(std::function<void()> done) { done(); }

signals:
    void stateChanged();
    void durationChanged();
    void recordingNoticeChanged();

private:
    State m_state;
    QString m_recordingNotice;
};

// What the shell reads of the local model service: the loaded model and the catalogue names.
// The model service registers its own subclass; until then no model is loaded or available.
class LocalModelStatus : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString loadedModelID READ loadedModelID NOTIFY stateChanged)
    Q_PROPERTY(bool hasAvailableModel READ hasAvailableModel NOTIFY stateChanged)

public:
    struct CatalogueEntry {
        QString id;
        QString name;
    };

    using QObject::QObject;

    static LocalModelStatus& shared();
    static void setShared(LocalModelStatus* status);

    QString loadedModelID() const { return m_loadedModelID; }
    bool hasAvailableModel() const { return m_hasAvailableModel; }
    // The cloud model's name while requests go to it (empty otherwise).
    QString cloudModelName() const { return m_cloudModelName; }
    const QList<CatalogueEntry>& catalogue() const { return m_catalogue; }

    void setLoadedModelID(const QString& id);
    void setHasAvailableModel(bool available);
    void setCloudModelName(const QString& name);
    void setCatalogue(const QList<CatalogueEntry>& entries);

    // Frees the loaded model; the default only clears `loadedModelID`.
    virtual void unloadModel() { setLoadedModelID({}); }

signals:
    void stateChanged();

private:
    QString m_loadedModelID;
    bool m_hasAvailableModel = false;
    QString m_cloudModelName;
    QList<CatalogueEntry> m_catalogue;
};

}  // namespace tanvo
