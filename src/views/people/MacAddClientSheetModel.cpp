/*
 * Holds the texts typed into the add-client sheet and turns them into a stored client on request.
 * The setters share setField(), whose one signal also refreshes canAdd. add() tests the name again
 * itself, so it does not rely on the caller having read canAdd first.
 */
#include "views/people/MacAddClientSheetModel.h"

#include "models/Client.h"
#include "models/HorizontalSpace.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"

namespace tanvo {

MacAddClientSheetModel::MacAddClientSheetModel(QObject* parent)
    : MacAddClientSheetModel(DataController::shared().mainContext(), parent)
{
}

MacAddClientSheetModel::MacAddClientSheetModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context)
{
}

void MacAddClientSheetModel::setField(QString& field, const QString& value)
{
    // Equal text stops here, so a binding that writes the same value back raises no further
    // signal.
    if (field == value)
        return;
    field = value;
    emit fieldsChanged();
}

void MacAddClientSheetModel::setName(const QString& value) { setField(m_name, value); }
void MacAddClientSheetModel::setEmail(const QString& value) { setField(m_email, value); }
void MacAddClientSheetModel::setCompany(const QString& value) { setField(m_company, value); }
void MacAddClientSheetModel::setNotes(const QString& value) { setField(m_notes, value); }

bool MacAddClientSheetModel::canAdd() const
{
    return !trimmedOfHorizontalSpace(m_name).isEmpty();
}

QString MacAddClientSheetModel::add()
{
    const QString name = trimmedOfHorizontalSpace(m_name);
    // m_context is a QPointer and reads as null once the context is destroyed; add() then returns
    // the empty text, as for a blank name.
    if (name.isEmpty() || !m_context)
        return {};
    auto client = Client::create(name, trimmedOfHorizontalSpace(m_email), trimmedOfHorizontalSpace(m_company),
                                 Text::trimmed(m_notes));
    m_context->insert(client);
    try {
        m_context->save();
    } catch (const StoreError&) {
        // The client stays inserted and goes to disk with the next save.
    }
    const QString id = uuidText(client->id());
    // Sent whether or not the save succeeded, as the client is in the context either way.
    emit created(id);
    return id;
}

}  // namespace tanvo
