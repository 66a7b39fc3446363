#pragma once

#include <QObject>
#include <QQmlEngine>

namespace tanvo {

class LocalModelStatus;

// The sidebar footer's model badge and unload button.
class ModelStatusViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The name of the model that answers: the cloud model while requests go to it, else the
    // catalogue name of the loaded model; "No model" when none answers.
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    // Green dot while a model answers, orange otherwise.
    Q_PROPERTY(bool hasLoadedModel READ hasLoadedModel NOTIFY changed)
    Q_PROPERTY(bool canUnload READ canUnload NOTIFY changed)
    Q_PROPERTY(QString unloadTooltip READ unloadTooltip NOTIFY changed)

public:
    explicit ModelStatusViewModel(QObject* parent = nullptr);
    explicit ModelStatusViewModel(LocalModelStatus& models, QObject* parent = nullptr);

    // The answering model's name (the cloud model first); nothing when none answers or the
    // loaded identifier is not in the catalogue.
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
