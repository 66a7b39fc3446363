/*
 * Presents the stored personas as a flat list for the settings tab and carries out its actions on
 * them. reload() replaces the list with a fresh fetch, at construction, after inserts and
 * deletions, and whenever the context reports a change to persona records. The selection is held
 * as a persona, not as a row, so it can follow its record when rows move. Editing runs through a
 * separate editor object: makeEditor() hands it out, the editor's commit() fills the record, and
 * finishEditing() then saves it or adds the new one.
 */
#include "views/settings/MacPersonasSettingsTabModel.h"

#include "models/CustomPersona.h"
#include "platform/ColorHex.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/settings/MacPersonaEditorModel.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

namespace tanvo {

namespace {

// A data address of the persona's picture when it decodes as an image; empty otherwise.
QString imageSource(const std::optional<QByteArray>& data)
{
    if (!data || data->isEmpty())
        return QString();
    QImage image;
    if (!image.loadFromData(*data))
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The shorter side becomes 72 and nothing is cropped: a 200 x 100 picture becomes 144 x 72.
    image.scaled(72, 72, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

}  // namespace

MacPersonasSettingsTabModel::MacPersonasSettingsTabModel(QObject* parent)
    : MacPersonasSettingsTabModel(DataController::shared().mainContext(), parent)
{
}

MacPersonasSettingsTabModel::MacPersonasSettingsTabModel(DataContext& context, QObject* parent)
    : QAbstractListModel(parent), m_context(context)
{
    // Changes to other record types are ignored. Passing this as the context object ends the
    // connection when the model is destroyed.
    connect(&m_context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == CustomPersona::schema().name)
            reload();
    });
    reload();
}

void MacPersonasSettingsTabModel::reload()
{
    QList<std::shared_ptr<CustomPersona>> personas;
    try {
        personas = m_context.fetch<CustomPersona>(FetchDescriptor().orderBy(QStringLiteral("sortOrder")));
    } catch (const StoreError&) {
        // A failed fetch keeps the list as it was instead of emptying it.
        personas = m_personas;
    }
    const int before = count();
    beginResetModel();
    m_personas = personas;
    endResetModel();
    // Personas are compared by pointer here, so the selection stays only if the fetch returned the
    // same object.
    if (m_selected && !m_personas.contains(m_selected))
        m_selected.reset();
    if (before != count())
        emit countChanged();
    // Emitted even if the selected persona is unchanged, since its row may differ: when row 0 is
    // deleted, a selection at row 2 is now at row 1.
    emit selectedRowChanged();
}

void MacPersonasSettingsTabModel::saveIgnoringFailure()
{
    try {
        m_context.save();
    } catch (const StoreError&) {
        // The change stays pending in the context; the list shows it and the next save keeps it.
    }
}

int MacPersonasSettingsTabModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> MacPersonasSettingsTabModel::roleNames() const
{
    return {{idRole, "personaID"},        {nameTextRole, "nameText"},       {descriptionRole, "descriptionText"},
            {emojiRole, "emoji"},         {avatarColorRole, "avatarColor"}, {hasImageRole, "hasImage"},
            {imageSourceRole, "imageSource"}, {isEnabledRole, "isEnabled"}, {toggleTextRole, "toggleText"}};
}

QVariant MacPersonasSettingsTabModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const CustomPersona& persona = *m_personas[index.row()];
    switch (role) {
    case idRole:
        return persona.id().toString(QUuid::WithoutBraces);
    case nameTextRole:
        // The placeholder is for display only; the record's name stays empty.
        return persona.name().isEmpty() ? QStringLiteral("Untitled") : persona.name();
    case descriptionRole:
        return persona.personaDescription();
    case emojiRole:
        return persona.emoji();
    case avatarColorRole:
        return colorFromHex(persona.colorHex());
    case hasImageRole:
        // Bytes that do not decode as an image count as no image, so this role and imageSource
        // always agree.
        return !imageSource(persona.imageData()).isEmpty();
    case imageSourceRole:
        return imageSource(persona.imageData());
    case isEnabledRole:
        return persona.isEnabled();
    case toggleTextRole:
        return persona.isEnabled() ? QStringLiteral("Disable") : QStringLiteral("Enable");
    default:
        return {};
    }
}

QString MacPersonasSettingsTabModel::countText() const
{
    return QStringLiteral("%1 persona%2").arg(count()).arg(count() == 1 ? QString() : QStringLiteral("s"));
}

int MacPersonasSettingsTabModel::selectedRow() const
{
    return m_selected ? int(m_personas.indexOf(m_selected)) : -1;
}

void MacPersonasSettingsTabModel::setSelectedRow(int row)
{
    // A row outside the list, such as -1, clears the selection.
    const auto chosen = row >= 0 && row < count() ? m_personas[row] : nullptr;
    if (chosen == m_selected)
        return;
    m_selected = chosen;
    emit selectedRowChanged();
}

QStringList MacPersonasSettingsTabModel::templateNames() const
{
    // The names keep the order of PersonaTemplate::all(), because createPersonaFromTemplate()
    // takes a position in that same list.
    QStringList names;
    for (const PersonaTemplate& entry : PersonaTemplate::all())
        names.append(entry.name);
    return names;
}

void MacPersonasSettingsTabModel::addPersona(const std::shared_ptr<CustomPersona>& persona)
{
    // The new persona goes after the last one listed, and gaps left by deletions are not filled:
    // orders 1, 2 and 5 give 6, an empty list gives 1.
    persona->setSortOrder(m_personas.isEmpty() ? 1 : m_personas.last()->sortOrder() + 1);
    m_context.insert(persona);
    saveIgnoringFailure();
    // A live query sees the insert at once, saved or not.
    reload();
}

void MacPersonasSettingsTabModel::createPersonaFromTemplate(int templateIndex)
{
    const auto& templates = PersonaTemplate::all();
    if (templateIndex < 0 || templateIndex >= templates.size())
        return;
    addPersona(templates[templateIndex].makePersona());
}

// The pointer is taken by value on purpose: deleteSelected() passes m_selected itself, which is
// reset below, and a reference to it would be null by the time the record is removed.
void MacPersonasSettingsTabModel::deletePersona(std::shared_ptr<CustomPersona> persona)
{
    if (!persona)
        return;
    if (m_selected && m_selected->id() == persona->id()) {
        m_selected.reset();
        emit selectedRowChanged();
    }
    m_context.remove(persona);
    saveIgnoringFailure();
    reload();
}

void MacPersonasSettingsTabModel::deletePersonaAt(int row)
{
    if (row >= 0 && row < count())
        deletePersona(m_personas[row]);
}

void MacPersonasSettingsTabModel::deleteSelected()
{
    deletePersona(m_selected);
}

void MacPersonasSettingsTabModel::deletePersonas(const QList<int>& rows)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // The rows refer to the list as it was at the call. The copy keeps them valid even if a
    // removal leads to a reload() that replaces m_personas midway.
    const auto listed = m_personas;
    for (int row : sorted) {
        if (row >= 0 && row < listed.size())
            m_context.remove(listed[row]);
    }
    saveIgnoringFailure();
    // The edit and delete buttons must never act on a persona that is gone: reload() drops a
    // selection of a deleted persona.
    reload();
}

void MacPersonasSettingsTabModel::toggleEnabled(int row)
{
    if (row < 0 || row >= count())
        return;
    m_personas[row]->setIsEnabled(!m_personas[row]->isEnabled());
    saveIgnoringFailure();
    // No roles are named, so the view reads all of the row's roles again, including both isEnabled
    // and toggleText.
    emit dataChanged(index(row), index(row));
}

MacPersonaEditorModel* MacPersonasSettingsTabModel::makeEditor(int row)
{
    // A row outside the list, such as -1, opens the editor for a new persona.
    auto* editor = new MacPersonaEditorModel(row >= 0 && row < count() ? m_personas[row] : nullptr);
    // The editor has no parent, so the QML engine's garbage collector deletes it once no script or
    // binding refers to it; a C++ caller has to delete it itself.
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::JavaScriptOwnership);
    return editor;
}

// Expects commit() to have succeeded on the editor. For a new persona without a commit, created()
// is null and nothing is added.
void MacPersonasSettingsTabModel::finishEditing(MacPersonaEditorModel* editor)
{
    if (!editor)
        return;
    if (editor->isEditing()) {
        saveIgnoringFailure();
        // The row is looked up after the save, by pointer, as the list may have changed while the
        // editor was open; -1 means that the persona is no longer listed.
        const int row = int(m_personas.indexOf(editor->persona()));
        if (row >= 0)
            emit dataChanged(index(row), index(row));
    } else if (editor->created()) {
        addPersona(editor->created());
    }
}

}  // namespace tanvo
