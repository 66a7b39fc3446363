#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tanvo {

// The classifications of a model. Each is exchanged as its raw text, the case name itself.
enum class ModelType { llm, vlm };
enum class ModelQuality { excellent, good, fast, basic };
enum class ResourceUsage { low, medium, high, veryHigh };
enum class ModelBadge { new_ /* "new" */, recommended, vision, thinking, code, fast, multilingual };
enum class ModelFamily {
    qwen, llama, gemma, phi, mistral, deepseek, smol, granite, openelm, glm, falcon,
    bitnet, ernie, exaone, olmo, mimo, cohere, liquid, community, openrouter, other
};

QString rawText(ModelType value);
QString rawText(ModelQuality value);
QString rawText(ResourceUsage value);
QString rawText(ModelBadge value);
QString rawText(ModelFamily value);

// A value from its exact raw text (case-sensitive); nothing for any other text.
template <typename Enum>
std::optional<Enum> fromRawText(const QString& text);

// Every case in declaration order (ModelType is not listable).
QList<ModelQuality> allModelQualities();
QList<ResourceUsage> allResourceUsages();
QList<ModelBadge> allModelBadges();
QList<ModelFamily> allModelFamilies();

// What the runtime needs to fetch and load a model: a hub repository at a revision (or a local
// folder), and the extra end-of-sequence texts and ids that stop generation.
struct ModelConfiguration {
    QString name;  // "organisation/repository", or a folder path when `isLocalFolder`
    QString revision = QStringLiteral("main");
    bool isLocalFolder = false;
    std::optional<QString> tokenizerSource;
    QString defaultPrompt;
    QSet<QString> extraEOSTokens;
    QSet<int> eosTokenIds;
};

// One entry of the built-in model catalogue. Equal when the ids are equal.
struct LMModel {
    QString id;
    QString name;
    ModelConfiguration configuration;
    QString description;
    QString bestFor;
    qint64 estimatedSize = 0;  // bytes, decimal
    ModelType type = ModelType::llm;
    ModelFamily family = ModelFamily::other;
    std::optional<QString> imageName;
    ModelQuality quality = ModelQuality::good;
    ResourceUsage resourceUsage = ResourceUsage::medium;
    QList<ModelBadge> badges;

    bool operator==(const LMModel& other) const { return id == other.id; }
    // The model writes a reasoning block before its answer.
    bool supportsThinking() const { return badges.contains(ModelBadge::thinking); }
    bool isVisionModel() const { return type == ModelType::vlm; }
};

inline size_t qHash(const LMModel& model, size_t seed = 0) noexcept
{
    return ::qHash(model.id, seed);
}

// One model folder found on disk. Equal only when every field is equal.
struct DownloadedModel {
    QString id;
    QString name;
    QString path;
    qint64 size = 0;
    QDateTime downloadedAt;
    ModelFamily family = ModelFamily::other;
    std::optional<QString> imageName;
    bool isActive = false;

    bool operator==(const DownloadedModel&) const = default;
};

size_t qHash(const DownloadedModel& model, size_t seed = 0);

}  // namespace tanvo
