#pragma once

// The project form, for a new project (no `projectID`) or for the project it is given. It
// copies what it edits into its own values; nothing reaches the store until `save`, which
// creates or updates the project, stamps `updatedAt` and saves the data context. A failed save
// is reported in `saveError` and the form stays open (the changes stay on the record in the
// data context, and a second Save retries without inserting another project); cancelling a
// new project whose save failed takes it out of the context again.
//
// The client choices are the store's clients by name, as the presenting list shows them.
// Main thread only.

#include <QDateTime>
#include "store/DataContext.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUuid>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tanvo {

class Client;
class Project;

class MacProjectFormSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Set once by the presenter: the project to edit, empty for a new one.
    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY modeChanged)
    Q_PROPERTY(bool isEditMode READ isEditMode NOTIFY modeChanged)
    Q_PROPERTY(QString title READ title NOTIFY modeChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY modeChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY modeChanged)
    // "Created Dec 18, 2026" in edit mode, else empty.
    Q_PROPERTY(QString createdText READ createdText NOTIFY modeChanged)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString projectDescription READ projectDescription WRITE setProjectDescription NOTIFY formChanged)
    Q_PROPERTY(QString clientID READ clientIDText WRITE setClientIDText NOTIFY formChanged)
    Q_PROPERTY(QString clientLabel READ clientLabel NOTIFY formChanged)
    // Each: "id", "title", "symbol" ("checkmark" for the chosen client).
    Q_PROPERTY(QVariantList clientOptions READ clientOptions NOTIFY formChanged)
    Q_PROPERTY(bool hasClients READ hasClients NOTIFY formChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY formChanged)
    Q_PROPERTY(QString health READ health WRITE setHealth NOTIFY formChanged)
    // Each: "raw", "title", "symbol" / "color".
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(QVariantList healthOptions READ healthOptions CONSTANT)
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName NOTIFY formChanged)
    Q_PROPERTY(QString colorHex READ colorHex WRITE setColorHex NOTIFY formChanged)
    Q_PROPERTY(QStringList colorChoices READ colorChoices CONSTANT)
    Q_PROPERTY(QStringList iconChoices READ iconChoices CONSTANT)
    Q_PROPERTY(bool hasStartDate READ hasStartDate WRITE setHasStartDate NOTIFY formChanged)
    Q_PROPERTY(QDateTime startDate READ startDate WRITE setStartDate NOTIFY formChanged)
    Q_PROPERTY(QString startDateText READ startDateText NOTIFY formChanged)
    Q_PROPERTY(bool hasEndDate READ hasEndDate WRITE setHasEndDate NOTIFY formChanged)
    Q_PROPERTY(QDateTime endDate READ endDate WRITE setEndDate NOTIFY formChanged)
    Q_PROPERTY(QString endDateText READ endDateText NOTIFY formChanged)
    Q_PROPERTY(QString tagsText READ tagsText WRITE setTagsText NOTIFY formChanged)
    Q_PROPERTY(QString projectType READ projectType WRITE setProjectType NOTIFY formChanged)
    Q_PROPERTY(QString budgetHoursText READ budgetHoursText WRITE setBudgetHoursText NOTIFY formChanged)
    Q_PROPERTY(QString budgetCurrencyText READ budgetCurrencyText WRITE setBudgetCurrencyText NOTIFY formChanged)
    Q_PROPERTY(QString budgetCurrencyCode READ budgetCurrencyCode WRITE setBudgetCurrencyCode NOTIFY formChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    explicit MacProjectFormSheetViewModel(QObject* parent = nullptr);
    MacProjectFormSheetViewModel(DataContext& context, QObject* parent);
    ~MacProjectFormSheetViewModel() override;

    static const QStringList& projectColorChoices();
    static const QStringList& projectIconChoices();
    // Locale-independent decimal text ("120", " 1e3 ", "-2.5"), wholly a finite number; else none.
    static std::optional<double> parseNumber(const QString& text);
    // Shortest decimal text, a whole number without a fraction ("120", "150000", "7.5").
    static QString numberText(double value);

    QString projectID() const;
    // Loads the project's values (edit mode); an unknown identifier leaves a create form.
    void setProjectID(const QString& id);
    bool isEditMode() const { return m_project != nullptr; }
    QString title() const;
    QString subtitle() const;
    QString confirmTitle() const;
    QString createdText() const;

    QString name() const { return m_name; }
    void setName(const QString& value) { assign(m_name, value); }
    QString projectDescription() const { return m_description; }
    void setProjectDescription(const QString& value) { assign(m_description, value); }
    QString clientIDText() const;
    void setClientIDText(const QString& id);
    QString clientLabel() const;
    QVariantList clientOptions() const;
    bool hasClients() const { return !m_clients.isEmpty(); }
    QString status() const { return m_status; }
    void setStatus(const QString& raw) { assign(m_status, raw); }
    QString health() const { return m_health; }
    void setHealth(const QString& raw) { assign(m_health, raw); }
    QVariantList statusOptions() const;
    QVariantList healthOptions() const;
    QString iconName() const { return m_iconName; }
    void setIconName(const QString& value) { assign(m_iconName, value); }
    QString colorHex() const { return m_colorHex; }
    void setColorHex(const QString& value) { assign(m_colorHex, value); }
    QStringList colorChoices() const { return projectColorChoices(); }
    QStringList iconChoices() const { return projectIconChoices(); }
    bool hasStartDate() const { return m_hasStartDate; }
    void setHasStartDate(bool value) { assign(m_hasStartDate, value); }
    QDateTime startDate() const { return m_startDate; }
    void setStartDate(const QDateTime& value) { assign(m_startDate, value); }
    QString startDateText() const;
    bool hasEndDate() const { return m_hasEndDate; }
    void setHasEndDate(bool value) { assign(m_hasEndDate, value); }
    QDateTime endDate() const { return m_endDate; }
    void setEndDate(const QDateTime& value) { assign(m_endDate, value); }
    QString endDateText() const;
    // A picked day keeps the time of day of the date it replaces.
    Q_INVOKABLE void setStartDay(const QDate& day);
    Q_INVOKABLE void setEndDay(const QDate& day);
    QString tagsText() const { return m_tagsText; }
    void setTagsText(const QString& value) { assign(m_tagsText, value); }
    QString projectType() const { return m_projectType; }
    void setProjectType(const QString& value) { assign(m_projectType, value); }
    QString budgetHoursText() const { return m_budgetHoursText; }
    void setBudgetHoursText(const QString& value) { assign(m_budgetHoursText, value); }
    QString budgetCurrencyText() const { return m_budgetCurrencyText; }
    void setBudgetCurrencyText(const QString& value) { assign(m_budgetCurrencyText, value); }
    QString budgetCurrencyCode() const { return m_budgetCurrencyCode; }
    void setBudgetCurrencyCode(const QString& value) { assign(m_budgetCurrencyCode, value); }
    bool canSave() const;
    QString saveError() const { return m_saveError; }

    // Creates or updates the project and saves; `saved` follows a successful save. Does
    // nothing while `canSave` is false.
    Q_INVOKABLE void save();
    // `cancelled` follows.
    Q_INVOKABLE void cancel();

signals:
    void modeChanged();
    void formChanged();
    void saveErrorChanged();
    void saved(const QString& projectID);
    void cancelled();

private:
    template <typename T>
    void assign(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        emit formChanged();
    }
    void loadClients();
    std::shared_ptr<Client> chosenClient() const;
    void setSaveError(const QString& error);

    QPointer<DataContext> m_context;
    std::shared_ptr<Project> m_project;
    // A new project inserted by a save that then failed: the next save reuses it.
    std::shared_ptr<Project> m_unsavedNewProject;
    QList<std::shared_ptr<Client>> m_clients;

    QString m_name;
    QString m_description;
    std::optional<QUuid> m_clientID;
    QString m_status = QStringLiteral("active");
    QString m_health = QStringLiteral("green");
    QString m_iconName = QStringLiteral("folder.fill");
    QString m_colorHex = QStringLiteral("0EA5E9");
    QDateTime m_startDate;
    bool m_hasStartDate = false;
    QDateTime m_endDate;
    bool m_hasEndDate = false;
    QString m_tagsText;
    QString m_projectType;
    QString m_budgetHoursText;
    QString m_budgetCurrencyText;
    QString m_budgetCurrencyCode = QStringLiteral("USD");
    QString m_saveError;
};

}  // namespace tanvo
