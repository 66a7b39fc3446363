#pragma once

#include "app/CaptureControl.h"

namespace tanvo {

class MLXService;
class OpenRouterService;
class UserDefaults;

// The shell's view of the local model (the sidebar footer's badge and unload button), published
// from the model service: the loaded model's identifier, whether any model can answer (a
// downloaded catalogue model, or the cloud model), the cloud model's name while requests go to
// it, and the built-in catalogue. Unloading goes to the service. Main thread only.
class ModelServiceStatus : public LocalModelStatus {
    Q_OBJECT

public:
    ModelServiceStatus(MLXService& models, OpenRouterService& cloud, UserDefaults& defaults, QObject* parent = nullptr);

    void unloadModel() override;

private:
    void publish();

    MLXService& m_models;
};

}  // namespace tanvo
