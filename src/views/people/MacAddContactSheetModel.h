#pragma once

// The add-contact sheet's fields and its Add action: the four texts trimmed of spaces and tabs
// (line breaks stay), a blank name creates nothing; the new contact (source "manual") is
// inserted and saved (a failed save is dropped: the record stays in the context), its e-mail
// address is carried into the meetings that list it, and it is handed over through `created`.
// Each presentation makes a fresh model.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace tanvo {

class ContactService;
class DataContext;

class MacAddContactSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString company READ company WRITE setCompany NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY fieldsChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY fieldsChanged)

public:
    explicit MacAddContactSheetModel(QObject* parent = nullptr);
    MacAddContactSheetModel(DataContext& context, ContactService& service, QObject* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& value);
    QString email() const { return m_email; }
    void setEmail(const QString& value);
    QString company() const { return m_company; }
    void setCompany(const QString& value);
    QString phone() const { return m_phone; }
    void setPhone(const QString& value);
    bool canAdd() const;

    // Creates the contact; the empty text (and no `created`) for a blank name, else its identifier.
    Q_INVOKABLE QString add();

signals:
    void fieldsChanged();
    void created(const QString& contactID);

private:
    void setField(QString& field, const QString& value);

    QPointer<DataContext> m_context;
    ContactService& m_service;
    QString m_name;
    QString m_email;
    QString m_company;
    QString m_phone;
};

}  // namespace tanvo
