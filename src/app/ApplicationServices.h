#pragma once

namespace tanvo {

// Opens the application's store, installs the analysis services, hands the data context to the
// services the first window reaches, registers what erase-all must remove outside the store and
// what each main view starts when it shows (the services' configuration and the selected model's
// load). Called once at start-up, before the first window shows, after the store was opened
// (StartupRecovery) and installed as the shared one.
void startApplicationServices();

// At quit: the store saves what is pending, and the store and the settings are folded back from
// their write-ahead logs into their own files, so that each file alone holds its data (a copy of
// the store file is a whole backup).
void closeApplicationData();

}  // namespace tanvo
