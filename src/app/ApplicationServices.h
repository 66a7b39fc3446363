#pragma once

namespace tanvo {

// Opens the application's store and hands its data context to the record services, registers
// what erase-all must remove outside the store, and starts the rebuild of contacts from meeting
// participants. Called once at start-up, before the first window shows; a store that cannot be
// opened stops the process.
void startApplicationServices();

}  // namespace tanvo
