/*
 * Turns numbers and model records into short display texts and flags, keeping nothing between
 * calls but one C locale. Price texts go through pricePerToken(), so a price that cannot be read
 * is left out rather than shown as zero. The memory label and the memory warning share
 * memoryGigabytes(), so they agree on the unit.
 */
#include "views/models/ModelRowText.h"

#include "ai/ModelStorageService.h"

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

namespace tanvo::ModelRowText {

namespace {
constexpr double gib = 1024.0 * 1024.0 * 1024.0;
}  // namespace

QString percentText(double fraction)
{
    // llround has no defined result for NaN or infinity, so these are caught first. Finite values
    // are not clamped: 1.5 gives "150%".
    if (!std::isfinite(fraction))
        return QStringLiteral("0%");
    return QString::number(std::llround(fraction * 100.0)) + u'%';
}

QString progressText(double fraction, qint64 completedUnits, qint64 totalUnits)
{
    // The total picks the unit for both numbers, tested from the largest down. Exactly 1,000,000
    // bytes still falls to the KB branch, and 400 of 640,000 bytes reads "0 / 640 KB".
    if (totalUnits > 1'000'000 && completedUnits >= 1)
        return QString::asprintf("%.0f / %.0f MB", double(completedUnits) / 1e6, double(totalUnits) / 1e6);
    if (totalUnits >= 1'000 && completedUnits >= 1)
        return QString::asprintf("%.0f / %.0f KB", double(completedUnits) / 1e3, double(totalUnits) / 1e3);
    if (totalUnits >= 2 && completedUnits >= 1)
        return QStringLiteral("%1 / %2 bytes").arg(completedUnits).arg(totalUnits);
    return fraction > 0 ? QStringLiteral("Downloading…") : QStringLiteral("Starting…");
}

QString sizeText(const LMModel& model)
{
    return formattedFileSize(model.estimatedSize);
}

bool showsVisionBadge(const LMModel& model)
{
    return model.id.contains(QStringLiteral("vl")) || model.type == ModelType::vlm;
}

bool showsRecommendedBadge(const LMModel& model)
{
    return model.badges.contains(ModelBadge::recommended);
}

QString deleteHelp(bool isLoaded)
{
    return isLoaded ? QStringLiteral("Unload this model first") : QStringLiteral("Delete model from disk");
}

QString deleteTitle(const LMModel& model)
{
    return QStringLiteral("Delete ") + model.name + u'?';
}

QString deleteMessage(const LMModel& model)
{
    return QStringLiteral("This will remove ") + sizeText(model) + QStringLiteral(" from disk. You can re-download it later.");
}

double memoryGigabytes(qint64 physicalMemoryBytes)
{
    return double(physicalMemoryBytes) / gib;
}

QString physicalMemoryLabel(qint64 physicalMemoryBytes)
{
    const double g = memoryGigabytes(physicalMemoryBytes);
    // The comparison is exact: 17,179,869,184 bytes is 16 and prints "16 GB RAM", while 15.99
    // takes the other branch and prints "16.0 GB RAM".
    if (std::round(g) == g)
        return QString::number(qint64(std::round(g))) + QStringLiteral(" GB RAM");
    return QString::asprintf("%.1f GB RAM", g);
}

bool isNotRecommendedOnThisDevice(const LMModel& model, qint64 physicalMemoryBytes)
{
    // The limit itself is enough: 32 times 2^30 bytes passes, one byte less does not.
    if (memoryGigabytes(physicalMemoryBytes) >= 32.0)
        return false;
    return model.id == QLatin1String("gemma4-31b-4bit") || model.id == QLatin1String("qwen3.5-27b-claude-6bit");
}

QString memoryWarning(const LMModel& model, qint64 physicalMemoryBytes)
{
    if (!isNotRecommendedOnThisDevice(model, physicalMemoryBytes))
        return QString();
    return model.name + QStringLiteral(" is not recommended on this device (") + physicalMemoryLabel(physicalMemoryBytes)
           + QStringLiteral("). It requires 32 GB+ RAM and may cause major performance issues.");
}

qint64 physicalMemoryBytes()
{
    // Both factors are widened before the product, which would overflow a 32-bit long on machines
    // with much memory.
    return qint64(sysconf(_SC_PHYS_PAGES)) * qint64(sysconf(_SC_PAGE_SIZE));
}

std::optional<double> pricePerToken(const std::optional<QString>& text)
{
    // strtod skips leading white space by itself, so such a text has to be refused before the
    // call.
    if (!text || text->isEmpty() || text->front().isSpace())
        return std::nullopt;
    const QByteArray bytes = text->toUtf8();
    // The C locale reads a full stop as the decimal separator, whatever the user's locale.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // An end pointer still at the start means no number was read, and one short of the terminator
    // means text follows it, as in "0.5x". strtod also accepts "inf" and "nan" and turns "1e999"
    // into infinity, which the last test refuses.
    if (end == bytes.constData() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> promptPricePerMillion(const OpenRouterModel& model)
{
    if (!model.pricing)
        return std::nullopt;
    const auto price = pricePerToken(model.pricing->prompt);
    if (!price)
        return std::nullopt;
    return *price * 1'000'000.0;
}

QString priceLabel(const OpenRouterModel& model)
{
    if (!model.pricing)
        return QString();
    QStringList parts;
    // The test is for presence, not value, so a price of "0" is shown as "$0.00 in". "0.000003"
    // becomes "$3.00 in".
    if (const auto prompt = pricePerToken(model.pricing->prompt))
        parts.append(QString::asprintf("$%.2f in", *prompt * 1'000'000.0));
    if (const auto completion = pricePerToken(model.pricing->completion))
        parts.append(QString::asprintf("$%.2f out", *completion * 1'000'000.0));
    return parts.join(QStringLiteral(" / "));
}

QString promptPriceText(const OpenRouterModel& model)
{
    const auto price = promptPricePerMillion(model);
    return price ? QString::asprintf("$%.2f/M", *price) : QString();
}

QString contextShortText(const OpenRouterModel& model)
{
    return model.contextLength ? model.contextLengthLabel() + QStringLiteral(" ctx") : QString();
}

}  // namespace tanvo::ModelRowText
