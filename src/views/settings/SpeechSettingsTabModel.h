#pragma once

#include "audio/CaptureDevices.h"
#include "views/settings/SettingsKeys.h"

#include <QQmlEngine>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tanvo {

class VoxwellService;

// The Speech tab: the system-audio capture path, echo cancellation, the microphone boost, bleed
// suppression, the live transcription engine (whose model is prepared when it is chosen), the
// diarization model and the voice enrollment. Where the platform asks for a screen-recording
// permission, this system has none: the tab shows the sound devices a recording captures from.
class SpeechSettingsTabModel : public SettingsTabModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString diarizationModelRaw READ diarizationModelRaw WRITE setDiarizationModelRaw NOTIFY diarizationChanged)
    Q_PROPERTY(bool aecEnabled READ aecEnabled WRITE setAecEnabled NOTIFY recordingChanged)
    Q_PROPERTY(QString systemAudioPipelineRaw READ systemAudioPipelineRaw WRITE setSystemAudioPipelineRaw NOTIFY recordingChanged)
    Q_PROPERTY(double micGain READ micGain WRITE setMicGain NOTIFY recordingChanged)
    Q_PROPERTY(bool micBleedSuppression READ micBleedSuppression WRITE setMicBleedSuppression NOTIFY recordingChanged)
    Q_PROPERTY(QString liveEngineRaw READ liveEngineRaw WRITE setLiveEngineRaw NOTIFY liveEngineChanged)
    Q_PROPERTY(QVariantList pipelineOptions READ pipelineOptions CONSTANT)
    Q_PROPERTY(int pipelineIndex READ pipelineIndex NOTIFY recordingChanged)
    Q_PROPERTY(QString pipelineDescription READ pipelineDescription NOTIFY recordingChanged)
    Q_PROPERTY(bool isEchoCancellationAvailable READ isEchoCancellationAvailable NOTIFY recordingChanged)
    Q_PROPERTY(QString echoCancellationCaption READ echoCancellationCaption NOTIFY recordingChanged)
    Q_PROPERTY(QString gainText READ gainText NOTIFY recordingChanged)
    Q_PROPERTY(QString gainCaption READ gainCaption NOTIFY recordingChanged)
    Q_PROPERTY(bool isBleedSuppressionAvailable READ isBleedSuppressionAvailable NOTIFY recordingChanged)
    Q_PROPERTY(QString bleedCaption READ bleedCaption NOTIFY recordingChanged)
    Q_PROPERTY(QVariantList engineOptions READ engineOptions CONSTANT)
    Q_PROPERTY(int engineIndex READ engineIndex NOTIFY liveEngineChanged)
    Q_PROPERTY(QString engineDescription READ engineDescription NOTIFY liveEngineChanged)
    Q_PROPERTY(QString modelRowState READ modelRowState NOTIFY modelStateChanged)
    // "ready", "fallback" (the built-in recognizer serves in the chosen model's place),
    // "preparing" (loading or looking for it), "downloading" (its bytes arrive), "missing", or
    // empty (the system recognizer: no row).
    Q_PROPERTY(QString modelReadyText READ modelReadyText NOTIFY modelStateChanged)
    // The row's line for every state but "downloading": what serves, or what happens.
    Q_PROPERTY(QString modelStatusText READ modelStatusText NOTIFY modelStateChanged)
    Q_PROPERTY(QString prepareButtonTitle READ prepareButtonTitle NOTIFY liveEngineChanged)
    Q_PROPERTY(double modelProgress READ modelProgress NOTIFY modelStateChanged)
    Q_PROPERTY(QString modelPercentText READ modelPercentText NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantList diarizationOptions READ diarizationOptions NOTIFY diarizationChanged)
    Q_PROPERTY(int diarizationIndex READ diarizationIndex NOTIFY diarizationChanged)
    Q_PROPERTY(QString diarizationDescription READ diarizationDescription NOTIFY diarizationChanged)
    Q_PROPERTY(bool devicesReady READ devicesReady NOTIFY devicesChanged)
    Q_PROPERTY(QString devicesTitle READ devicesTitle NOTIFY devicesChanged)
    Q_PROPERTY(QString microphoneLine READ microphoneLine NOTIFY devicesChanged)
    Q_PROPERTY(QString systemAudioLine READ systemAudioLine NOTIFY devicesChanged)
    Q_PROPERTY(QString devicesCaption READ devicesCaption NOTIFY devicesChanged)
    Q_PROPERTY(QString soundSettingsMessage READ soundSettingsMessage NOTIFY devicesChanged)

public:
    static constexpr double defaultGain = 4.0;
    using DeviceProbe = std::function<CaptureDevices()>;

    explicit SpeechSettingsTabModel(QObject* parent = nullptr);
    SpeechSettingsTabModel(UserDefaults& defaults, VoxwellService& voxwell, DeviceProbe probe, QObject* parent = nullptr);

    QString diarizationModelRaw() const { return textSetting(QStringLiteral("diarizationModel")); }
    void setDiarizationModelRaw(const QString& value) { writeSetting(QStringLiteral("diarizationModel"), value); }
    bool aecEnabled() const { return boolSetting(QStringLiteral("aecEnabled")); }
    void setAecEnabled(bool value) { writeSetting(QStringLiteral("aecEnabled"), value); }
    QString systemAudioPipelineRaw() const { return textSetting(QStringLiteral("systemAudioCapturePipeline")); }
    void setSystemAudioPipelineRaw(const QString& value) { writeSetting(QStringLiteral("systemAudioCapturePipeline"), value); }
    double micGain() const { return doubleSetting(QStringLiteral("micGain")); }
    // Steps of 0.5 from 1.0 to 10.0.
    void setMicGain(double value);
    Q_INVOKABLE void resetMicGain() { setMicGain(defaultGain); }
    bool micBleedSuppression() const { return boolSetting(QStringLiteral("micBleedSuppression")); }
    void setMicBleedSuppression(bool value) { writeSetting(QStringLiteral("micBleedSuppression"), value); }
    QString liveEngineRaw() const { return textSetting(QStringLiteral("liveTranscriptionEngine")); }
    void setLiveEngineRaw(const QString& value);

    // {"value", "text", "description"}.
    QVariantList pipelineOptions() const;
    int pipelineIndex() const;
    Q_INVOKABLE void choosePipeline(int index);
    QString pipelineDescription() const;
    bool isEchoCancellationAvailable() const { return systemAudioPipelineRaw() == QLatin1String("legacy"); }
    QString echoCancellationCaption() const;
    QString gainText() const;
    QString gainCaption() const;
    bool isBleedSuppressionAvailable() const { return systemAudioPipelineRaw() != QLatin1String("legacy"); }
    QString bleedCaption() const;

    // {"value", "text"}; the descriptions' bold parts are styled text.
    QVariantList engineOptions() const;
    int engineIndex() const;
    Q_INVOKABLE void chooseEngine(int index);
    QString engineDescription() const;
    // "ready", "downloading", "missing", or "" for an engine without a model row.
    QString modelRowState() const;
    QString modelReadyText() const;
    QString modelStatusText() const;
    QString prepareButtonTitle() const;
    double modelProgress() const;
    QString modelPercentText() const;
    // Prepares the chosen engine's model (drops a failure: the row offers it again).
    Q_INVOKABLE void downloadModel();
    void prepareLiveEngineIfNeeded();

    QVariantList diarizationOptions() const;
    int diarizationIndex() const;
    Q_INVOKABLE void chooseDiarization(int index);
    QString diarizationDescription() const;

    bool devicesReady() const { return m_devices.isComplete(); }
    QString devicesTitle() const;
    QString microphoneLine() const;
    QString systemAudioLine() const;
    QString devicesCaption() const;
    QString soundSettingsMessage() const { return m_soundSettingsMessage; }
    // Asks the sound server again (off the main thread).
    QCoro::Task<void> refreshDevices();
    Q_INVOKABLE void openSoundSettings();

    // The tab was shown: the capture path setting is settled, the devices read, the engine's model
    // prepared when needed.
    Q_INVOKABLE void shown();

    // "**You:**" → "<b>You:</b>", the rest escaped; for the application's own texts only.
    static QString styledFromBoldMarkdown(const QString& text);

signals:
    void diarizationChanged();
    void recordingChanged();
    void liveEngineChanged();
    void modelStateChanged();
    void devicesChanged();

private:
    // The streaming engine's sentence on the offline pass, naming the recognizer that serves.
    QString offlinePassSentence() const;

    VoxwellService& m_voxwell;
    DeviceProbe m_probe;
    CaptureDevices m_devices;
    bool m_devicesRead = false;
    QString m_soundSettingsMessage;
};

}  // namespace tanvo
