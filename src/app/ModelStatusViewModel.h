#pragma once

#include <QObject>
#include <QQmlEngine>

namespace tanvo {

class LocalModelStatus;

// The sidebar footer's model badge and unload button.
class ModelStatusViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The catalogue name of the loaded model, or "No model".
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    // Green dot when a catalogue model is loaded, orange otherwise.
    Q_PROPERTY(bool hasLoadedModel READ hasLoadedModel NOTIFY changed)
    Q_PROPERTY(bool canUnload READ canUnload NOTIFY changed)
    Q_PROPERTY(QString unloadTooltip READ unloadTooltip NOTIFY changed)

public:
    explicit ModelStatusViewModel(QObject* parent = nullptr);
    explicit ModelStatusViewModel(LocalModelStatus& models, QObject* parent = nullptr);

    // The catalogue name of the loaded model; nothing when none is loaded or it is unknown.
    std::optional<QString> loadedModelDisplayName() const;
    QString badgeText() const { return loadedModelDisplayName().value_or(QStringLiteral("No model")); }
    bool hasLoadedModel() const { return loadedModelDisplayName().has_value(); }
    bool canUnload() const;
    QString unloadTooltip() const;

    Q_INVOKABLE void unload();

signals:
    void changed();

private:
    LocalModelStatus& m_models;
};

}  // namespace tanvo
