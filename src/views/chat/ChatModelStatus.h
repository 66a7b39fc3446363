#pragma once

// Which model a chat's answers come from, as its header shows it: the name of the default cloud
// model when it is among the imported ones (whether or not a key is set), else the loaded
// catalogue model's name, else none; and whether any model can answer at all (the dot).

#include <QObject>
#include <QString>

#include <optional>

namespace tanvo {

class MLXService;
class OpenRouterService;

class ChatModelStatus : public QObject {
    Q_OBJECT

public:
    ChatModelStatus(MLXService& mlx, OpenRouterService& cloud, QObject* parent = nullptr);

    std::optional<QString> activeModelName() const;
    bool hasAvailableModel() const;
    MLXService& mlx() const { return m_mlx; }

signals:
    // The loaded model, a download, the cloud key, the imported models or the default changed.
    void changed();

private:
    MLXService& m_mlx;
    OpenRouterService& m_cloud;
};

}  // namespace tanvo
