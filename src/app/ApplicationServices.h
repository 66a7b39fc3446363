#pragma once

namespace tanvo {

// Opens the application's store, installs the analysis services, hands the data context to the
// services the first window reaches, registers what erase-all must remove outside the store and
// what each main view starts when it shows (the services' configuration and the selected model's
// load). Called once at start-up, before the first window shows, after the store was opened
// (StartupRecovery) and installed as the shared one.
void startApplicationServices();

}  // namespace tanvo
