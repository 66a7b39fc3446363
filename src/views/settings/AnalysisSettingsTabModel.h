#pragma once

#include "views/settings/SettingsKeys.h"

#include <QQmlEngine>
#include <QVariantList>

namespace tanvo {

// The Analysis tab: automatic analysis after a recording, summary depth and tone, the sections to
// extract, the bullet style and the custom instructions, and the reset of all of them. Every
// control writes its key at once; the analysis reads the same keys when it next runs.
class AnalysisSettingsTabModel : public SettingsTabModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString depthRaw READ depthRaw WRITE setDepthRaw NOTIFY depthRawChanged)
    Q_PROPERTY(QString toneRaw READ toneRaw WRITE setToneRaw NOTIFY toneRawChanged)
    Q_PROPERTY(bool autoAnalyzeRecordings READ autoAnalyzeRecordings WRITE setAutoAnalyzeRecordings NOTIFY autoAnalyzeRecordingsChanged)
    Q_PROPERTY(double bulletDensity READ bulletDensity WRITE setBulletDensity NOTIFY bulletDensityChanged)
    Q_PROPERTY(QString bulletBandText READ bulletBandText NOTIFY bulletDensityChanged)
    Q_PROPERTY(bool terseHighlighted READ terseHighlighted NOTIFY bulletDensityChanged)
    Q_PROPERTY(bool richHighlighted READ richHighlighted NOTIFY bulletDensityChanged)
    Q_PROPERTY(QString customInstructions READ customInstructions WRITE setCustomInstructions NOTIFY customInstructionsChanged)
    Q_PROPERTY(QString characterCountText READ characterCountText NOTIFY customInstructionsChanged)
    Q_PROPERTY(QVariantList depthOptions READ depthOptions NOTIFY depthRawChanged)
    Q_PROPERTY(QVariantList toneOptions READ toneOptions NOTIFY toneRawChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)

public:
    explicit AnalysisSettingsTabModel(QObject* parent = nullptr);
    explicit AnalysisSettingsTabModel(UserDefaults& defaults, QObject* parent = nullptr);

    QString depthRaw() const { return textSetting(QStringLiteral("analysisDepth")); }
    void setDepthRaw(const QString& value) { writeSetting(QStringLiteral("analysisDepth"), value); }
    QString toneRaw() const { return textSetting(QStringLiteral("analysisTone")); }
    void setToneRaw(const QString& value) { writeSetting(QStringLiteral("analysisTone"), value); }
    bool autoAnalyzeRecordings() const { return boolSetting(QStringLiteral("analysisAutoAnalyzeRecordings")); }
    void setAutoAnalyzeRecordings(bool value) { writeSetting(QStringLiteral("analysisAutoAnalyzeRecordings"), value); }
    double bulletDensity() const { return doubleSetting(QStringLiteral("analysisBulletDensity")); }
    void setBulletDensity(double value) { writeSetting(QStringLiteral("analysisBulletDensity"), value); }
    // "Terse bullets" below 0.35, "Rich bullets" above 0.65, "Balanced" between (both ends in).
    QString bulletBandText() const;
    bool terseHighlighted() const { return bulletDensity() < 0.35; }
    bool richHighlighted() const { return bulletDensity() > 0.65; }
    QString customInstructions() const { return textSetting(QStringLiteral("analysisCustomInstructions")); }
    void setCustomInstructions(const QString& value) { writeSetting(QStringLiteral("analysisCustomInstructions"), value); }
    // The user-perceived characters of the instructions, then " chars".
    QString characterCountText() const;

    // {"value", "label", "symbol", "description", "isSelected"}, in the enumeration's order.
    QVariantList depthOptions() const;
    // {"value", "label", "isSelected"}.
    QVariantList toneOptions() const;
    // {"key", "title", "caption", "symbol", "isOn"}, the eight switches in order.
    QVariantList sections() const;
    Q_INVOKABLE void setSection(const QString& key, bool on);

    // Writes every analysis setting back to its default, each key explicitly.
    Q_INVOKABLE void resetToDefaults();

signals:
    void depthRawChanged();
    void toneRawChanged();
    void autoAnalyzeRecordingsChanged();
    void bulletDensityChanged();
    void customInstructionsChanged();
    void sectionsChanged();
};

}  // namespace tanvo
