#pragma once

// A stateless filter for prompts a user writes for a generative model: decides whether a prompt
// is refused (content sexualising minors always; adult content unless allowed) and builds the
// weighted exclusion text that goes with a prompt. Matching is by lower-case substring, also
// inside longer words. Safe to call from any thread.

#include <QSet>
#include <QString>

#include <optional>

namespace tanvo {

class ContentSafetyService {
public:
    struct CheckResult {
        bool isBlocked = false;
        std::optional<QString> reason;  // present exactly when blocked
    };

    ContentSafetyService() = delete;

    // The refusal text, or nothing when the prompt may be sent.
    static std::optional<QString> validatePrompt(const QString& prompt, bool allowAdultContent);
    // The checks no flag switches off.
    static CheckResult checkPrompt(const QString& prompt);
    // The adult-content check alone.
    static CheckResult checkNSFWPrompt(const QString& prompt);
    static QString buildExclusionPrompt(const QString& ownExclusions, bool allowAdultContent);

    static const QSet<QString>& alwaysBlockedTerms();
    static const QSet<QString>& childTerms();
    static const QSet<QString>& explicitTerms();
    static const QSet<QString>& nsfwTerms();
    static const QString& childExclusionText();
    static const QString& nsfwExclusionText();
};

}  // namespace tanvo
