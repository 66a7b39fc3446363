/*
 * Keeps a filtered copy of the cloud client's imported models and serves it to views through
 * roles. A change of the available models, the imported ids or the search text ends in `rebuild`,
 * which swaps the copy inside a model reset. The default model is not stored in the rows but read
 * from the client in `data`, so a change of it only announces the active role. The client is held
 * by reference and must outlive this object.
 */
#include "views/models/CloudModelListModel.h"

#include "ai/OpenRouterService.h"
#include "views/models/ModelRowText.h"

namespace tanvo {

CloudModelListModel::CloudModelListModel(QObject* parent) : CloudModelListModel(OpenRouterService::shared(), parent) {}

CloudModelListModel::CloudModelListModel(OpenRouterService& cloud, QObject* parent) : QAbstractListModel(parent), m_cloud(cloud)
{
    connect(&m_cloud, &OpenRouterService::availableModelsChanged, this, &CloudModelListModel::rebuild);
    connect(&m_cloud, &OpenRouterService::importedModelIDsChanged, this, &CloudModelListModel::rebuild);
    // Both the old and the new default row change, so the whole range is announced. Without rows
    // the last index would be row -1, hence the check.
    connect(&m_cloud, &OpenRouterService::defaultModelIDChanged, this, [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {isActiveRole});
    });
    // The signals report later changes only, so the present list is read here.
    rebuild();
}

bool CloudModelListModel::matches(const OpenRouterModel& model, const QString& searchText)
{
    return searchText.isEmpty() || model.displayName().contains(searchText, Qt::CaseInsensitive)
           || model.provider().contains(searchText, Qt::CaseInsensitive) || model.id.contains(searchText, Qt::CaseInsensitive);
}

// The new rows are collected before the reset begins, which keeps the reset down to one
// assignment. `countChanged` compares sizes, not contents: replacing one model by another resets
// the rows but leaves the count signal silent.
void CloudModelListModel::rebuild()
{
    QList<OpenRouterModel> rows;
    for (const OpenRouterModel& model : m_cloud.importedModels()) {
        if (matches(model, m_searchText))
            rows.append(model);
    }
    const int before = int(m_rows.size());
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (before != m_rows.size())
        emit countChanged();
}

void CloudModelListModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    // Emitted before the rebuild, so a directly connected handler still sees the old rows and
    // count.
    emit searchTextChanged();
    rebuild();
}

int CloudModelListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> CloudModelListModel::roleNames() const
{
    return {{modelIDRole, "modelID"},           {displayNameRole, "displayName"},
            {providerRole, "provider"},         {contextTextRole, "contextText"},
            {contextShortTextRole, "contextShortText"}, {priceLabelRole, "priceLabel"},
            {supportsVisionRole, "supportsVision"}, {isActiveRole, "isActive"},
            {removeTitleRole, "removeTitle"},    {defaultDetailRole, "defaultDetail"}};
}

QVariant CloudModelListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const OpenRouterModel& model = m_rows[index.row()];
    switch (role) {
    case modelIDRole:
        return model.id;
    case displayNameRole:
        return model.displayName();
    case providerRole:
        return model.provider();
    case contextTextRole:
        return model.contextLengthLabel() + QStringLiteral(" context");
    case contextShortTextRole:
        return ModelRowText::contextShortText(model);
    case priceLabelRole:
        return ModelRowText::priceLabel(model);
    case supportsVisionRole:
        return model.supportsVision();
    case isActiveRole:
        return m_cloud.defaultModelID() == model.id;
    case removeTitleRole:
        return QStringLiteral("Remove ") + model.displayName() + u'?';
    case defaultDetailRole:
        return model.provider() + QStringLiteral(" - ") + model.contextLengthLabel() + QStringLiteral(" context");
    default:
        return {};
    }
}

}  // namespace tanvo
