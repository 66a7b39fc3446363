/*
 * Holds the fixed list of language models the application knows and looks entries up in it by id.
 * A file-local builder turns each row of values into a filled `LMModel`, the list is assembled
 * from those rows on the first request, and lookups scan that same list. Everything handed out
 * refers to this single list, by reference or by pointer, so callers share one unchanging copy and
 * own nothing. Adding a model means adding one row; the builder derives the remaining fields.
 */
#include "ai/ModelCatalogue.h"

namespace tanvo {
namespace {

// Arguments are positional and four neighbouring ones are strings, so two swapped strings still
// compile; keep id, name, repository, description, best use in that order. `endsAtEndOfTurn` has
// to be chosen per row because it does not follow from the family: the Gemma 4 rows pass true,
// while Gemma 3n, also `ModelFamily::gemma`, passes false.
LMModel entry(const QString& id, const QString& name, const QString& repository, const QString& description,
              const QString& bestFor, qint64 size, ModelType type, ModelFamily family, ModelQuality quality,
              ResourceUsage usage, QList<ModelBadge> badges, bool endsAtEndOfTurn)
{
    LMModel model;
    // The id is the key that other code stores and compares: the service records it for a load in
    // progress and looks up saved settings by it. Changing the id of an existing row would leave
    // such saved values pointing at nothing.
    model.id = id;
    model.name = name;
    // The repository is what gets fetched and is independent of the id, so neither can be computed
    // from the other: `qwen3.5-9b` comes from `mlx-community/Qwen3.5-9B-MLX-4bit`, although its id
    // names no precision.
    model.configuration.name = repository;
    // This names a branch, not a fixed commit, so the files behind a row can change when the
    // repository is updated.
    model.configuration.revision = QStringLiteral("main");
    // Gemma 4 closes its turn with a text marker the tokenizer does not flag as end of sequence.
    if (endsAtEndOfTurn)
        model.configuration.extraEOSTokens = {QStringLiteral("<end_of_turn>")};
    model.description = description;
    model.bestFor = bestFor;
    // A rounded byte count in decimal units, so 9000000000 stands for the "~9 GB" in that row's
    // description. The rows need the `LL` suffix's 64-bit range, since 2500000000 already exceeds
    // a 32-bit int.
    model.estimatedSize = size;
    model.type = type;
    model.family = family;
    // Any family other than gemma gets the qwen picture, so a new family needs its own case here
    // or it will show the wrong image without an error.
    model.imageName = family == ModelFamily::gemma ? QStringLiteral("gemma") : QStringLiteral("qwen");
    model.quality = quality;
    model.resourceUsage = usage;
    // `badges` is a by-value parameter that nothing reads afterwards, so its contents are moved
    // instead of copied.
    model.badges = std::move(badges);
    return model;
}

}  // namespace

// Row order carries meaning: `generateStreaming` is described as falling back to the first
// downloaded entry when no model is loaded and no Qwen VL entry is on disk, so moving a row can
// change which model answers. Ids must stay unique, because a lookup stops at the first match.
const QList<LMModel>& builtInModelCatalogue()
{
    // A function-local static is built exactly once, also when several threads ask at once.
    static const QList<LMModel> catalogue{
        entry(QStringLiteral("gemma4-e2b-4bit"), QStringLiteral("Gemma 4 E2B (4-bit)"), QStringLiteral("mlx-community/gemma-4-e2b-it-4bit"),
              QStringLiteral("Google's Gemma 4 with effective 2B parameters at 4-bit precision — language tower only. The smallest Gemma 4 variant; ideal for laptops and small-RAM computers."),
              QStringLiteral("On-device meeting summaries, action item extraction, and chat on small machines"),
              2500000000LL, ModelType::llm, ModelFamily::gemma, ModelQuality::good, ResourceUsage::medium,
              {ModelBadge::new_, ModelBadge::recommended, ModelBadge::multilingual}, true),
        entry(QStringLiteral("gemma3-e2b-4bit"), QStringLiteral("Gemma 3n E2B (4-bit)"), QStringLiteral("mlx-community/gemma-3n-E2B-it-lm-4bit"),
              QStringLiteral("Google's mobile-optimised Gemma 3n with effective 2B parameters at 4-bit precision. Language tower only. Designed for on-device performance on phones."),
              QStringLiteral("Conversations, content creation, and knowledge queries on small machines"),
              1400000000LL, ModelType::llm, ModelFamily::gemma, ModelQuality::good, ResourceUsage::medium,
              {ModelBadge::new_, ModelBadge::recommended}, false),
        entry(QStringLiteral("qwen3-vl-2b-4bit"), QStringLiteral("Qwen3 VL 2B (4-bit)"), QStringLiteral("mlx-community/Qwen3-VL-2B-Instruct-4bit"),
              QStringLiteral("Alibaba's latest compact vision-language model at 4-bit precision. Understands images and answers questions about them. Great balance of speed and accuracy on modest hardware."),
              QStringLiteral("Image understanding, visual Q&A, and multimodal chat on-device"),
              1500000000LL, ModelType::vlm, ModelFamily::qwen, ModelQuality::good, ResourceUsage::medium,
              {ModelBadge::new_, ModelBadge::vision, ModelBadge::multilingual}, false),
        entry(QStringLiteral("qwen3.5-2b-4bit"), QStringLiteral("Qwen 3.5 2B (4-bit)"), QStringLiteral("mlx-community/Qwen3.5-2B-4bit"),
              QStringLiteral("Compact Qwen 3.5 2B at 4-bit precision. Fast on-device chat and meeting analysis with a small memory footprint. Text-only."),
              QStringLiteral("Fast everyday chat, summarization, and lightweight meeting analysis"),
              1300000000LL, ModelType::llm, ModelFamily::qwen, ModelQuality::good, ResourceUsage::medium,
              {ModelBadge::new_, ModelBadge::multilingual}, false),
        entry(QStringLiteral("gemma4-e4b-8bit"), QStringLiteral("Gemma 4 E4B (8-bit)"), QStringLiteral("mlx-community/gemma-4-e4b-it-8bit"),
              QStringLiteral("Google's newest Gemma 4 instruction-tuned model with effective 4B parameters, language tower only. 8-bit quantization preserves quality for nuanced reasoning and multilingual chat. Requires 16GB+ RAM. Download is ~9 GB."),
              QStringLiteral("High-quality summarization, multilingual conversation, and instruction following"),
              9000000000LL, ModelType::llm, ModelFamily::gemma, ModelQuality::excellent, ResourceUsage::high,
              {ModelBadge::new_, ModelBadge::multilingual}, true),
        entry(QStringLiteral("qwen3.5-9b"), QStringLiteral("Qwen 3.5 9B"), QStringLiteral("mlx-community/Qwen3.5-9B-MLX-4bit"),
              QStringLiteral("Alibaba's Qwen 3.5 9B language model. Top-tier reasoning, multilingual capability, and chat. Text-only. Recommended for computers with 16GB+ RAM."),
              QStringLiteral("Long-form reasoning, advanced multilingual chat, summarization, and meeting analysis"),
              6000000000LL, ModelType::llm, ModelFamily::qwen, ModelQuality::excellent, ResourceUsage::high,
              {ModelBadge::new_, ModelBadge::multilingual, ModelBadge::thinking}, false),
        entry(QStringLiteral("qwen3.5-4b-4bit"), QStringLiteral("Qwen 3.5 4B (4-bit)"), QStringLiteral("mlx-community/Qwen3.5-4B-4bit"),
              QStringLiteral("Compact Qwen 3.5 4B in 4-bit quantization. Fast on-device chat and meeting analysis with a small memory footprint. Text-only."),
              QStringLiteral("Fast everyday chat, summarization, and lightweight meeting analysis"),
              2500000000LL, ModelType::llm, ModelFamily::qwen, ModelQuality::good, ResourceUsage::medium,
              {ModelBadge::new_, ModelBadge::multilingual}, false),
        entry(QStringLiteral("qwen3.5-4b-8bit"), QStringLiteral("Qwen 3.5 4B (8-bit)"), QStringLiteral("mlx-community/Qwen3.5-4B-8bit"),
              QStringLiteral("Qwen 3.5 4B at 8-bit precision — noticeably better quality than the 4-bit build at the cost of ~2x memory. Text-only."),
              QStringLiteral("Higher-fidelity chat and analysis when you have RAM to spare"),
              4500000000LL, ModelType::llm, ModelFamily::qwen, ModelQuality::excellent, ResourceUsage::high,
              {ModelBadge::new_, ModelBadge::multilingual}, false),
        entry(QStringLiteral("qwen3.5-27b-claude-6bit"), QStringLiteral("Qwen 3.5 27B (Claude-tuned)"), QStringLiteral("mlx-community/Huihui-Qwen3.5-27B-Claude-4.6-Opus-abliterated-6bit"),
              QStringLiteral("Qwen 3.5 27B fine-tuned on Claude 4.6 Opus traces. 6-bit quantization. Excellent reasoning and writing quality. Requires 48GB+ RAM (≈38 GB on disk)."),
              QStringLiteral("Top-shelf reasoning, long-form writing, and detailed meeting analysis"),
              38000000000LL, ModelType::llm, ModelFamily::qwen, ModelQuality::excellent, ResourceUsage::high,
              {ModelBadge::new_, ModelBadge::multilingual, ModelBadge::thinking, ModelBadge::vision}, false),
        entry(QStringLiteral("gemma4-e4b-4bit"), QStringLiteral("Gemma 4 E4B (4-bit)"), QStringLiteral("mlx-community/gemma-4-e4b-it-4bit"),
              QStringLiteral("Recommended for Tanvo. Google's Gemma 4 E4B (effective 4B) at 4-bit precision — language tower only. The best balance of speed, quality, and memory for on-device meeting summarization and chat. Runs comfortably on any computer with 8GB+ RAM."),
              QStringLiteral("Recommended default — meeting summaries, action item extraction, and on-device chat"),
              5000000000LL, ModelType::llm, ModelFamily::gemma, ModelQuality::good, ResourceUsage::medium,
              {ModelBadge::new_, ModelBadge::recommended, ModelBadge::multilingual}, true),
        entry(QStringLiteral("gemma4-31b-4bit"), QStringLiteral("Gemma 4 31B (4-bit)"), QStringLiteral("mlx-community/gemma-4-31b-it-4bit"),
              QStringLiteral("Google's flagship Gemma 4 31B at 4-bit precision. The strongest Gemma 4 for reasoning and writing, at the cost of speed and memory: it needs 24GB+ RAM (≈17 GB on disk)."),
              QStringLiteral("Top-quality reasoning when speed matters less than depth"),
              17000000000LL, ModelType::llm, ModelFamily::gemma, ModelQuality::excellent, ResourceUsage::high,
              {ModelBadge::new_, ModelBadge::multilingual, ModelBadge::thinking}, true),
    };
    // Returning a reference is sound because the static list lives until the program exits; being
    // const, it is also never reallocated, which keeps pointers to its elements valid.
    return catalogue;
}

// Finds a row by exact, case-sensitive id. For `qwen3.5-4b-8bit` the scan passes seven rows and
// returns the address of the eighth; `qwen3.5-4b` matches nothing, since a prefix is not enough.
// The caller must check for null and must not delete the result.
const LMModel* catalogueModel(const QString& id)
{
    // The loop variable has to stay a reference: with a copy, the returned address would belong to
    // a local that is gone once the function returns.
    for (const LMModel& model : builtInModelCatalogue()) {
        if (model.id == id)
            return &model;
    }
    // Reached for an unknown id, including an empty one or an id saved for a row that has since
    // been removed.
    return nullptr;
}

}  // namespace tanvo
