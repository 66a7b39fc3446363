/*
 * Turns the model classifications into their raw texts and back by position: an enum value is the
 * index of its text in a matching list, so both directions read one table. A new case needs its
 * text at the same place in that list, and a new final case must also be named where the full case
 * lists are built. The hash of a downloaded model covers the same fields as its equality.
 */
#include "ai/LMModel.h"

#include <QHashFunctions>

namespace tanvo {
namespace {

// Counts from 0 up to and including `last`, so it relies on enums without explicit values or gaps
// and on the caller naming the final case.
template <typename Enum>
QList<Enum> casesUpTo(Enum last)
{
    QList<Enum> cases;
    for (int i = 0; i <= int(last); ++i)
        cases.append(Enum(i));
    return cases;
}

const QStringList familyTexts{
    QStringLiteral("qwen"), QStringLiteral("llama"), QStringLiteral("gemma"), QStringLiteral("phi"),
    QStringLiteral("mistral"), QStringLiteral("deepseek"), QStringLiteral("smol"), QStringLiteral("granite"),
    QStringLiteral("openelm"), QStringLiteral("glm"), QStringLiteral("falcon"), QStringLiteral("bitnet"),
    QStringLiteral("ernie"), QStringLiteral("exaone"), QStringLiteral("olmo"), QStringLiteral("mimo"),
    QStringLiteral("cohere"), QStringLiteral("liquid"), QStringLiteral("community"), QStringLiteral("openrouter"),
    QStringLiteral("other")};
const QStringList typeTexts{QStringLiteral("llm"), QStringLiteral("vlm")};
const QStringList qualityTexts{QStringLiteral("excellent"), QStringLiteral("good"), QStringLiteral("fast"),
                               QStringLiteral("basic")};
const QStringList usageTexts{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"),
                             QStringLiteral("veryHigh")};
const QStringList badgeTexts{QStringLiteral("new"), QStringLiteral("recommended"), QStringLiteral("vision"),
                             QStringLiteral("thinking"), QStringLiteral("code"), QStringLiteral("fast"),
                             QStringLiteral("multilingual")};

// The index found is cast straight to the enum: "vlm" sits at index 1 of typeTexts and gives
// ModelType::vlm. An unknown text gives index -1 and so nothing.
template <typename Enum>
std::optional<Enum> find(const QStringList& texts, const QString& text)
{
    const qsizetype index = texts.indexOf(text);
    if (index < 0)
        return std::nullopt;
    return Enum(index);
}

}  // namespace

// `at` needs an index inside the list, so an integer cast to one of these enums must be in range
// before it gets here.
QString rawText(ModelType value) { return typeTexts.at(int(value)); }
QString rawText(ModelQuality value) { return qualityTexts.at(int(value)); }
QString rawText(ResourceUsage value) { return usageTexts.at(int(value)); }
QString rawText(ModelBadge value) { return badgeTexts.at(int(value)); }
QString rawText(ModelFamily value) { return familyTexts.at(int(value)); }

template <>
std::optional<ModelType> fromRawText<ModelType>(const QString& text) { return find<ModelType>(typeTexts, text); }
template <>
std::optional<ModelQuality> fromRawText<ModelQuality>(const QString& text) { return find<ModelQuality>(qualityTexts, text); }
template <>
std::optional<ResourceUsage> fromRawText<ResourceUsage>(const QString& text) { return find<ResourceUsage>(usageTexts, text); }
template <>
std::optional<ModelBadge> fromRawText<ModelBadge>(const QString& text) { return find<ModelBadge>(badgeTexts, text); }
template <>
std::optional<ModelFamily> fromRawText<ModelFamily>(const QString& text) { return find<ModelFamily>(familyTexts, text); }

QList<ModelQuality> allModelQualities() { return casesUpTo(ModelQuality::basic); }
QList<ResourceUsage> allResourceUsages() { return casesUpTo(ResourceUsage::veryHigh); }
QList<ModelBadge> allModelBadges() { return casesUpTo(ModelBadge::multilingual); }
QList<ModelFamily> allModelFamilies() { return casesUpTo(ModelFamily::other); }

size_t qHash(const DownloadedModel& model, size_t seed)
{
    seed = qHashMulti(seed, model.id, model.name, model.path, model.size, model.downloadedAt, int(model.family),
                      model.isActive);
    // The flag ahead of the name keeps a missing image name apart from an empty one, as equality
    // does.
    return model.imageName ? qHashMulti(seed, true, *model.imageName) : qHashMulti(seed, false);
}

}  // namespace tanvo
