/*
 * Collects the four texts of the add-contact sheet and creates a contact from them. The setters
 * share setField(), whose one signal also refreshes canAdd. add() works in a fixed order: insert,
 * try to save, pass a non-empty address to the contact service, then announce the identifier.
 */
#include "views/people/MacAddContactSheetModel.h"

#include "models/Contact.h"
#include "models/HorizontalSpace.h"
#include "platform/Ids.h"
#include "store/ContactService.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"

namespace tanvo {

MacAddContactSheetModel::MacAddContactSheetModel(QObject* parent)
    : MacAddContactSheetModel(DataController::shared().mainContext(), ContactService::shared(), parent)
{
}

// The service is kept as a reference and must outlive this model; the context sits in a QPointer,
// which turns null when the context is destroyed.
MacAddContactSheetModel::MacAddContactSheetModel(DataContext& context, ContactService& service, QObject* parent)
    : QObject(parent), m_context(&context), m_service(service)
{
}

void MacAddContactSheetModel::setField(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    emit fieldsChanged();
}

void MacAddContactSheetModel::setName(const QString& value) { setField(m_name, value); }
void MacAddContactSheetModel::setEmail(const QString& value) { setField(m_email, value); }
void MacAddContactSheetModel::setCompany(const QString& value) { setField(m_company, value); }
void MacAddContactSheetModel::setPhone(const QString& value) { setField(m_phone, value); }

bool MacAddContactSheetModel::canAdd() const
{
    return !trimmedOfHorizontalSpace(m_name).isEmpty();
}

QString MacAddContactSheetModel::add()
{
    const QString name = trimmedOfHorizontalSpace(m_name);
    if (name.isEmpty() || !m_context)
        return {};
    auto contact = Contact::create(name, trimmedOfHorizontalSpace(m_email), trimmedOfHorizontalSpace(m_phone),
                                   trimmedOfHorizontalSpace(m_company), QStringLiteral("manual"));
    m_context->insert(contact);
    try {
        m_context->save();
    } catch (const StoreError&) {
        // The contact stays inserted and goes to disk with the next save.
    }
    // The address was trimmed before the contact was created, so a field of only spaces and tabs
    // skips the service.
    if (!contact->email().isEmpty()) {
        // Onto this contact, not onto an older one that happens to share its name.
        m_service.setModelContext(m_context);
        m_service.assignEmailToContact(contact, contact->email());
    }
    const QString id = uuidText(contact->id());
    // Sent last, so receivers find the contact inserted and the address step already done.
    emit created(id);
    return id;
}

}  // namespace tanvo
