#pragma once

// The add-client sheet's fields and its Add action: the name, company and e-mail address trimmed
// of spaces and tabs, the notes of white space and line breaks; a blank name creates nothing.
// The new client is inserted and saved (a failed save is dropped: the record stays in the
// context) and handed over through `created`. Each presentation makes a fresh model.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace tanvo {

class DataContext;

class MacAddClientSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString company READ company WRITE setCompany NOTIFY fieldsChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY fieldsChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY fieldsChanged)

public:
    explicit MacAddClientSheetModel(QObject* parent = nullptr);
    explicit MacAddClientSheetModel(DataContext& context, QObject* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& value);
    QString email() const { return m_email; }
    void setEmail(const QString& value);
    QString company() const { return m_company; }
    void setCompany(const QString& value);
    QString notes() const { return m_notes; }
    void setNotes(const QString& value);
    bool canAdd() const;

    // Creates the client; the empty text (and no `created`) for a blank name, else its identifier.
    Q_INVOKABLE QString add();

signals:
    void fieldsChanged();
    void created(const QString& clientID);

private:
    void setField(QString& field, const QString& value);

    QPointer<DataContext> m_context;
    QString m_name;
    QString m_email;
    QString m_company;
    QString m_notes;
};

}  // namespace tanvo
