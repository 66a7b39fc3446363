#pragma once

// The services the chat views use. QML creates the views' models over the application's
// shared instances; tests hand in their own.

namespace tanvo {

class AppNotificationCenter;
class DataContext;
class MacPDFIndexService;
class MeetingIntelligenceService;
class MLXService;
class OpenRouterService;
class UserDefaults;
class VectorDBService;

struct ChatServices {
    DataContext* context = nullptr;
    UserDefaults* defaults = nullptr;
    MLXService* mlx = nullptr;
    OpenRouterService* cloud = nullptr;
    MeetingIntelligenceService* intelligence = nullptr;
    AppNotificationCenter* notifications = nullptr;
    MacPDFIndexService* documents = nullptr;
    // The vector store the document index searches (awaited before a document's excerpts are
    // retrieved).
    VectorDBService* vectors = nullptr;

    // The application's shared instances, or those a test set.
    static ChatServices shared();
    // Makes shared() return `services` (a test's own); nullptr goes back to the application's.
    static void setSharedForTesting(const ChatServices* services);
};

}  // namespace tanvo
