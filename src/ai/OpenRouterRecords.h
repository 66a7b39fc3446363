#pragma once

// The JSON records exchanged with the cloud chat-completion service, and the cached model list.
// Each record reads and writes its own key table: required members must be present, non-null and
// of their type; optional members are left out when absent, and a missing key or null reads as
// absent; a wrong type anywhere fails the read of the whole outer value (Json::DecodeError).
// Unknown keys are ignored.

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <variant>

namespace tanvo {

using JsonValue = nlohmann::ordered_json;

// Request side.

struct OpenRouterImageURL {
    QString url;  // "data:<type>;base64,<bytes>"
    JsonValue toJson() const;
    static OpenRouterImageURL fromJson(const JsonValue& value);
};

struct OpenRouterContentPart {
    QString type;  // "text" or "image_url"
    std::optional<QString> text = {};
    std::optional<OpenRouterImageURL> imageUrl = {};
    JsonValue toJson() const;
    static OpenRouterContentPart fromJson(const JsonValue& value);
};

// A bare JSON string (text) or a bare array of parts. Reading never fails: anything else reads
// as empty text.
struct OpenRouterMessageContent {
    std::variant<QString, QList<OpenRouterContentPart>> value;
    bool isText() const { return std::holds_alternative<QString>(value); }
    const QString* text() const { return std::get_if<QString>(&value); }
    const QList<OpenRouterContentPart>* parts() const { return std::get_if<QList<OpenRouterContentPart>>(&value); }
    JsonValue toJson() const;
    static OpenRouterMessageContent fromJson(const JsonValue& value);
};

struct OpenRouterChatMessage {
    QString role;
    OpenRouterMessageContent content;
    JsonValue toJson() const;
    static OpenRouterChatMessage fromJson(const JsonValue& value);
};

struct OpenRouterChatRequest {
    QString model;
    QList<OpenRouterChatMessage> messages;
    std::optional<qint64> maxTokens = {};
    std::optional<double> temperature = {};
    std::optional<double> topP = {};
    bool stream = false;
    // Throws Json::DecodeError for a temperature or top-p that is not finite.
    JsonValue toJson() const;
    static OpenRouterChatRequest fromJson(const JsonValue& value);
};

// Streamed answer.

struct OpenRouterDelta {
    std::optional<QString> content = {};
    std::optional<QString> role = {};
    JsonValue toJson() const;
    static OpenRouterDelta fromJson(const JsonValue& value);
};

struct OpenRouterStreamChoice {
    std::optional<OpenRouterDelta> delta = {};
    std::optional<QString> finishReason = {};
    JsonValue toJson() const;
    static OpenRouterStreamChoice fromJson(const JsonValue& value);
};

struct OpenRouterStreamResponse {
    std::optional<QString> id = {};
    std::optional<QList<OpenRouterStreamChoice>> choices = {};
    JsonValue toJson() const;
    static OpenRouterStreamResponse fromJson(const JsonValue& value);
};

// Answer sent whole.

struct OpenRouterChoiceMessage {
    std::optional<QString> role = {};
    std::optional<QString> content = {};
    JsonValue toJson() const;
    static OpenRouterChoiceMessage fromJson(const JsonValue& value);
};

struct OpenRouterNonStreamChoice {
    std::optional<OpenRouterChoiceMessage> message = {};
    std::optional<QString> finishReason = {};
    JsonValue toJson() const;
    static OpenRouterNonStreamChoice fromJson(const JsonValue& value);
};

struct OpenRouterUsage {
    std::optional<qint64> promptTokens = {};
    std::optional<qint64> completionTokens = {};
    std::optional<qint64> totalTokens = {};
    JsonValue toJson() const;
    static OpenRouterUsage fromJson(const JsonValue& value);
};

struct OpenRouterChatResponse {
    std::optional<QString> id = {};
    std::optional<QList<OpenRouterNonStreamChoice>> choices = {};
    std::optional<OpenRouterUsage> usage = {};
    JsonValue toJson() const;
    static OpenRouterChatResponse fromJson(const JsonValue& value);
};

// Error body.

struct OpenRouterErrorDetail {
    std::optional<QString> message = {};
    std::optional<qint64> code = {};
    JsonValue toJson() const;
    static OpenRouterErrorDetail fromJson(const JsonValue& value);
};

struct OpenRouterErrorResponse {
    std::optional<OpenRouterErrorDetail> error = {};
    JsonValue toJson() const;
    static OpenRouterErrorResponse fromJson(const JsonValue& value);
};

// Model list.

struct OpenRouterPricing {
    // Decimal numbers as the service writes them, kept as the text received.
    std::optional<QString> prompt = {};
    std::optional<QString> completion = {};
    std::optional<QString> request = {};
    std::optional<QString> image = {};
    bool operator==(const OpenRouterPricing&) const = default;
    JsonValue toJson() const;
    static OpenRouterPricing fromJson(const JsonValue& value);
};

struct OpenRouterTopProvider {
    std::optional<qint64> contextLength = {};
    std::optional<qint64> maxCompletionTokens = {};
    std::optional<bool> isModerated = {};
    bool operator==(const OpenRouterTopProvider&) const = default;
    JsonValue toJson() const;
    static OpenRouterTopProvider fromJson(const JsonValue& value);
};

struct OpenRouterArchitecture {
    std::optional<QString> modality = {};
    std::optional<QString> tokenizer = {};
    std::optional<QString> instructType = {};
    bool operator==(const OpenRouterArchitecture&) const = default;
    JsonValue toJson() const;
    static OpenRouterArchitecture fromJson(const JsonValue& value);
};

// One model of the service's list; identified in lists by `id`.
struct OpenRouterModel {
    QString id;
    QString name;
    std::optional<QString> description = {};
    std::optional<qint64> contextLength = {};
    std::optional<OpenRouterPricing> pricing = {};
    std::optional<OpenRouterTopProvider> topProvider = {};
    std::optional<OpenRouterArchitecture> architecture = {};

    bool operator==(const OpenRouterModel&) const = default;
    JsonValue toJson() const;
    static OpenRouterModel fromJson(const JsonValue& value);

    // The name after its first colon, trimmed of blanks (not line breaks); the whole name when
    // there is no colon or nothing is left.
    QString displayName() const;
    // The first non-empty piece of `id` split at "/", else "Unknown".
    QString provider() const;
    // "vision" or "vl" in the lower-cased id, else "image" in the modality.
    bool supportsVision() const;
    // "N/A", "999", "131K", "2.0M".
    QString contextLengthLabel() const;
};

struct OpenRouterModelsResponse {
    QList<OpenRouterModel> data;
    JsonValue toJson() const;
    static OpenRouterModelsResponse fromJson(const JsonValue& value);
};

size_t qHash(const OpenRouterPricing& value, size_t seed = 0);
size_t qHash(const OpenRouterTopProvider& value, size_t seed = 0);
size_t qHash(const OpenRouterArchitecture& value, size_t seed = 0);
size_t qHash(const OpenRouterModel& value, size_t seed = 0);

// The cached model list: a JSON array of models. Reading fails (nothing) when any entry fails.
QByteArray encodeOpenRouterModels(const QList<OpenRouterModel>& models);
std::optional<QList<OpenRouterModel>> decodeOpenRouterModels(const QByteArray& utf8);

}  // namespace tanvo
