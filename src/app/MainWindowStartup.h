#pragma once

#include <QCoro/QCoroTask>

namespace tanvo {

class MLXService;
class UserDefaults;

// Loads the on-device model the user selected ("selectedModelID") into memory, never
// downloading: nothing happens when no model is selected, when the identifier is not in the
// built-in catalogue (a cloud model, say), when the model is not downloaded or when it is
// already loaded, nor when its last load never finished (the process ended during it: only the
// user loads it again). A failed load writes one log line and is not retried. Gives true when
// it loaded the model.
QCoro::Task<bool> autoLoadSelectedModel(MLXService& mlx, UserDefaults& defaults);

}  // namespace tanvo
