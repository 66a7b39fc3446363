/*
 * Holds a model list that stays fixed after construction and shows it through m_rows, the indexes
 * that rebuild() picks and orders from the search text, the provider and the sort option. The
 * setters store their value, rebuild and then signal, and data() goes from a row through m_rows to
 * the model. Ticks are kept as ids, apart from the rows, so they outlast any change of filter.
 * importSelected() therefore walks the whole list and also takes ticked models that the filter
 * hides.
 */
#include "views/models/OpenRouterModelBrowserModel.h"

#include "ai/OpenRouterService.h"
#include "views/models/ModelRowText.h"
#include "platform/Text.h"

#include <algorithm>
#include <limits>

namespace tanvo {

namespace {

// Plain code-point order, case-sensitive, no locale.
bool codePointLess(const QString& a, const QString& b)
{
    // QString's own comparison works on UTF-16 units, where a character above U+FFFF starts with a
    // surrogate and would sort before U+FF5E. Comparing UTF-32 values puts U+1F600 after it.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

}  // namespace

QString OpenRouterModelBrowserModel::rawText(SortOption option)
{
    switch (option) {
    case SortOption::name:
        return QStringLiteral("Name");
    case SortOption::contextLength:
        return QStringLiteral("Context");
    case SortOption::promptPrice:
        return QStringLiteral("Price");
    }
    return {};
}

std::optional<OpenRouterModelBrowserModel::SortOption> OpenRouterModelBrowserModel::sortOptionFromRawText(const QString& text)
{
    // Searching through rawText() keeps the labels in one place, so a changed label is still
    // recognised here.
    for (SortOption option : {SortOption::name, SortOption::contextLength, SortOption::promptPrice}) {
        if (rawText(option) == text)
            return option;
    }
    return std::nullopt;
}

// The list and the imported ids are taken as a snapshot; later changes in the service do not reach
// this object. The handler looks the service up again when it is called.
OpenRouterModelBrowserModel::OpenRouterModelBrowserModel(QObject* parent)
    : OpenRouterModelBrowserModel(OpenRouterService::shared().availableModels(), OpenRouterService::shared().importedModelIDs(),
                                  [](const QList<OpenRouterModel>& models) { OpenRouterService::shared().importModels(models); },
                                  parent)
{
}

OpenRouterModelBrowserModel::OpenRouterModelBrowserModel(QList<OpenRouterModel> models, QSet<QString> importedIDs,
                                                         ImportHandler onImport, QObject* parent)
    : QAbstractListModel(parent), m_models(std::move(models)), m_importedIDs(std::move(importedIDs)), m_onImport(std::move(onImport))
{
    QSet<QString> seen;
    QStringList providers;
    for (const OpenRouterModel& model : m_models) {
        const QString provider = model.provider();
        // The set only answers whether a provider was seen, while the list collects the names to
        // be sorted.
        if (!seen.contains(provider)) {
            seen.insert(provider);
            providers.append(provider);
        }
    }
    std::sort(providers.begin(), providers.end(), codePointLess);
    // "All" is put in front after the sort, so it stays first whatever the providers are called.
    m_providers = QStringList{QStringLiteral("All")} + providers;
    rebuild();
}

QStringList OpenRouterModelBrowserModel::sortOptions() const
{
    return {rawText(SortOption::name), rawText(SortOption::contextLength), rawText(SortOption::promptPrice)};
}

void OpenRouterModelBrowserModel::rebuild()
{
    const QString needle = m_searchText.toLower();
    QList<int> rows;
    for (int i = 0; i < m_models.size(); ++i) {
        const OpenRouterModel& model = m_models[i];
        // "All" switches this test off. A provider that no model has leaves no rows.
        if (m_filterProvider != QLatin1String("All") && model.provider() != m_filterProvider)
            continue;
        // Both sides are lowercased, so the search ignores case. The text is not trimmed, so a
        // typed space has to match too, and a missing description simply does not match.
        if (!needle.isEmpty() && !model.name.toLower().contains(needle) && !model.id.toLower().contains(needle)
            && !(model.description && model.description->toLower().contains(needle)))
            continue;
        rows.append(i);
    }
    const auto price = [this](int i) {
        // Without a readable price a model counts as infinitely dear and sorts last, while a price
        // of 0 comes ahead of 3. Two infinities compare as equal, so the ordering stays valid for
        // the sort.
        return ModelRowText::promptPricePerMillion(m_models[i]).value_or(std::numeric_limits<double>::infinity());
    };
    switch (m_sortOption) {
    case SortOption::name:
        // The sort is stable: models with equal keys keep the order of m_models, here and in the
        // other two cases.
        std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) { return codePointLess(m_models[a].name, m_models[b].name); });
        break;
    case SortOption::contextLength:
        std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
            // The larger context comes first, and a model without a length counts as 0 and ends up
            // last.
            return m_models[a].contextLength.value_or(0) > m_models[b].contextLength.value_or(0);
        });
        break;
    case SortOption::promptPrice:
        std::stable_sort(rows.begin(), rows.end(), [&price](int a, int b) { return price(a) < price(b); });
        break;
    }
    // m_rows may change only between these two calls, since views drop their old indexes and read
    // the row count again on the reset. The filtering and sorting are finished before it begins.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void OpenRouterModelBrowserModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    // Rebuilding before the signal lets its handlers read the new rows.
    rebuild();
    emit filterChanged();
}

void OpenRouterModelBrowserModel::setFilterProvider(const QString& provider)
{
    if (provider == m_filterProvider)
        return;
    m_filterProvider = provider;
    rebuild();
    emit filterChanged();
}

void OpenRouterModelBrowserModel::setSortOption(SortOption option)
{
    if (option == m_sortOption)
        return;
    m_sortOption = option;
    rebuild();
    emit filterChanged();
}

void OpenRouterModelBrowserModel::setSortOptionText(const QString& text)
{
    // A text that matches no option leaves the sort order as it is and signals nothing.
    if (const auto option = sortOptionFromRawText(text))
        setSortOption(*option);
}

int OpenRouterModelBrowserModel::newSelectionCount() const
{
    // Imported models can be ticked as well but are not counted: with a, b and c ticked and b
    // imported, the result is 2.
    return int(std::count_if(m_selectedIDs.begin(), m_selectedIDs.end(), [this](const QString& id) { return !m_importedIDs.contains(id); }));
}

QString OpenRouterModelBrowserModel::footerText() const
{
    return Text::countedNoun(newSelectionCount(), QStringLiteral("new model")) + QStringLiteral(" selected");
}

QStringList OpenRouterModelBrowserModel::visibleIDs() const
{
    QStringList ids;
    for (int i : m_rows)
        ids.append(m_models[i].id);
    return ids;
}

void OpenRouterModelBrowserModel::toggleSelection(const QString& modelID)
{
    if (m_selectedIDs.contains(modelID))
        m_selectedIDs.remove(modelID);
    else
        m_selectedIDs.insert(modelID);
    // Only a shown model has a row to update. For one hidden by the filter the loop finds nothing,
    // and selectionChanged alone reports the tick.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_models[m_rows[row]].id == modelID) {
            emit dataChanged(index(row), index(row), {isSelectedRole});
            break;
        }
    }
    emit selectionChanged();
}

void OpenRouterModelBrowserModel::importSelected()
{
    QList<OpenRouterModel> chosen;
    // Walking m_models rather than the set gives the result the list's order, since a QSet has
    // none.
    for (const OpenRouterModel& model : m_models) {
        if (m_selectedIDs.contains(model.id) && !m_importedIDs.contains(model.id))
            chosen.append(model);
    }
    // Calling an empty std::function would throw, hence the test. The handler is also called when
    // nothing new is ticked, with an empty list, and the close request follows either way.
    if (m_onImport)
        m_onImport(chosen);
    emit closeRequested();
}

int OpenRouterModelBrowserModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has children only under the invalid root index, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> OpenRouterModelBrowserModel::roleNames() const
{
    return {{modelIDRole, "modelID"},           {displayNameRole, "displayName"}, {providerRole, "provider"},
            {contextTextRole, "contextText"},   {priceTextRole, "priceText"},     {supportsVisionRole, "supportsVision"},
            {isImportedRole, "isImported"},     {isSelectedRole, "isSelected"}};
}

QVariant OpenRouterModelBrowserModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against m_rows, not m_models, because it counts shown rows and is
    // translated to a model index below.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const OpenRouterModel& model = m_models[m_rows[index.row()]];
    switch (role) {
    case modelIDRole:
        return model.id;
    case displayNameRole:
        return model.displayName();
    case providerRole:
        return model.provider();
    case contextTextRole:
        return ModelRowText::contextShortText(model);
    case priceTextRole:
        return ModelRowText::promptPriceText(model);
    case supportsVisionRole:
        return model.supportsVision();
    case isImportedRole:
        return m_importedIDs.contains(model.id);
    case isSelectedRole:
        return m_selectedIDs.contains(model.id);
    default:
        return {};
    }
}

}  // namespace tanvo
