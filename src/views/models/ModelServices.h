#pragma once

// The services the model views drive. QML creates the views' models with the application's
// shared instances; tests hand in their own.

namespace tanvo {

class MLXService;
class ModelStorageLocation;
class ModelStorageService;
class OpenRouterService;
class UserDefaults;

struct ModelServices {
    MLXService* mlx = nullptr;
    OpenRouterService* cloud = nullptr;
    ModelStorageService* storage = nullptr;
    ModelStorageLocation* location = nullptr;
    UserDefaults* defaults = nullptr;

    // The application's shared instances.
    static ModelServices shared();
};

}  // namespace tanvo
