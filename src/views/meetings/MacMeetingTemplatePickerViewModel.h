#pragma once

// The template library sheet: the category sidebar, the search, the grid of built-in templates
// and the grid of the user's custom templates, the confirmation that names a new meeting and
// creates it from the chosen template, and the presentation of the custom template editor.
// A fresh view model for each opening of the sheet. Main thread only.

#include "models/MeetingTemplate.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;

// The filtered custom templates, newest changed first, as cards.
class MeetingTemplateCards : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { TemplateIDRole = Qt::UserRole + 1, NameRole, IconRole, ColorRole, DescriptionRole, MinutesTextRole, AgendaCountTextRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<std::shared_ptr<CustomMeetingTemplate>>& records() const { return m_records; }
    // Same records in the same order: their rows are updated; otherwise the model resets.
    void setRecords(QList<std::shared_ptr<CustomMeetingTemplate>> records);

private:
    QList<std::shared_ptr<CustomMeetingTemplate>> m_records;
};

class MacMeetingTemplatePickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The raw value of the selected category, or empty for all built-in templates.
    Q_PROPERTY(QString selectedCategory READ selectedCategoryText WRITE setSelectedCategoryText NOTIFY selectedCategoryChanged)
    // Each: "raw", "symbol".
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    // Each: "id", "name", "icon", "color", "description", "minutesText", "agendaCountText".
    Q_PROPERTY(QVariantList builtInTemplates READ builtInTemplates NOTIFY builtInTemplatesChanged)
    Q_PROPERTY(MeetingTemplateCards* customTemplates READ customTemplates CONSTANT)
    Q_PROPERTY(int customTemplateCount READ customTemplateCount NOTIFY customTemplateCountChanged)
    Q_PROPERTY(QString customRowTitle READ customRowTitle NOTIFY customTemplateCountChanged)
    Q_PROPERTY(bool hasFilteredCustomTemplates READ hasFilteredCustomTemplates NOTIFY filteredCustomTemplatesChanged)
    Q_PROPERTY(bool hasNoMatches READ hasNoMatches NOTIFY hasNoMatchesChanged)

    // The confirmation sheet.
    Q_PROPERTY(bool hasPendingTemplate READ hasPendingTemplate NOTIFY pendingTemplateChanged)
    // "id", "name", "description", "icon", "color", "agendaPreview" (lines), "moreAgendaText".
    Q_PROPERTY(QVariantMap pendingTemplate READ pendingTemplateValues NOTIFY pendingTemplateChanged)
    Q_PROPERTY(QString meetingTitle READ meetingTitle WRITE setMeetingTitle NOTIFY meetingTitleChanged)
    Q_PROPERTY(bool canCreateMeeting READ canCreateMeeting NOTIFY meetingTitleChanged)

    // The custom template editor.
    Q_PROPERTY(bool showCustomEditor READ showCustomEditor WRITE setShowCustomEditor NOTIFY showCustomEditorChanged)
    // The record the editor changes (UUID text), or empty for a new template.
    Q_PROPERTY(QString editingTemplateID READ editingTemplateID NOTIFY editingTemplateIDChanged)

public:
    explicit MacMeetingTemplatePickerViewModel(QObject* parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString selectedCategoryText() const;
    void setSelectedCategoryText(const QString& raw);
    std::optional<MeetingTemplateCategory> selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(std::optional<MeetingTemplateCategory> category);
    QVariantList categories() const;

    const QList<MeetingTemplate>& filteredBuiltInTemplates() const { return m_filteredBuiltIn; }
    QVariantList builtInTemplates() const;
    MeetingTemplateCards* customTemplates() { return &m_cards; }
    int customTemplateCount() const { return int(m_allCustom.size()); }
    QString customRowTitle() const;
    bool hasFilteredCustomTemplates() const { return m_cards.rowCount() > 0; }
    bool hasNoMatches() const { return m_filteredBuiltIn.isEmpty() && m_cards.rowCount() == 0; }

    bool hasPendingTemplate() const { return m_pendingTemplate.has_value(); }
    const std::optional<MeetingTemplate>& pendingTemplate() const { return m_pendingTemplate; }
    QVariantMap pendingTemplateValues() const;
    QString meetingTitle() const { return m_meetingTitle; }
    void setMeetingTitle(const QString& title);
    bool canCreateMeeting() const;

    bool showCustomEditor() const { return m_showCustomEditor; }
    void setShowCustomEditor(bool show);
    QString editingTemplateID() const { return m_editingTemplateID; }

    // "Use Template" on a built-in card (by the template's id) or a custom card (by the record's
    // UUID text): opens the confirmation with the template's name as the meeting title ("" for
    // the built-in "Blank Meeting").
    Q_INVOKABLE void useTemplate(const QString& templateID);
    Q_INVOKABLE void useCustomTemplate(const QString& recordID);
    Q_INVOKABLE void cancelPendingTemplate();
    // Makes, saves and hands over (`created`) a meeting from the pending template; nothing for a
    // title that is empty after trimming spaces and tabs.
    Q_INVOKABLE void createMeeting();
    Q_INVOKABLE void newCustomTemplate();
    Q_INVOKABLE void editCustomTemplate(const QString& recordID);
    // At once, without confirmation.
    Q_INVOKABLE void deleteCustomTemplate(const QString& recordID);

    // The card texts: "30 min"; "7 items" or empty without agenda items.
    static QString minutesText(double suggestedDuration);
    static QString agendaCountText(qsizetype count);
    // The query the search applies: trimmed and lower-cased; empty applies none.
    static QString searchQuery(const QString& searchText);
    static bool matches(const MeetingTemplate& value, const QString& query);

signals:
    void searchTextChanged();
    void selectedCategoryChanged();
    void builtInTemplatesChanged();
    void customTemplateCountChanged();
    void filteredCustomTemplatesChanged();
    void hasNoMatchesChanged();
    void pendingTemplateChanged();
    void meetingTitleChanged();
    void showCustomEditorChanged();
    void editingTemplateIDChanged();
    // A meeting was made and saved (its UUID text); the presenter selects it and closes the sheet.
    void created(const QString& meetingID);

private:
    void reloadCustomTemplates();
    void refilter();
    std::shared_ptr<CustomMeetingTemplate> customRecord(const QString& recordID) const;
    void setPending(const std::optional<MeetingTemplate>& value, const QString& title);
    void saveIgnoringErrors();

    QPointer<DataContext> m_context;
    QString m_searchText;
    std::optional<MeetingTemplateCategory> m_selectedCategory;
    QList<MeetingTemplate> m_filteredBuiltIn;
    QList<std::shared_ptr<CustomMeetingTemplate>> m_allCustom;
    MeetingTemplateCards m_cards;
    bool m_hadNoMatches = false;
    std::optional<MeetingTemplate> m_pendingTemplate;
    QString m_meetingTitle;
    bool m_showCustomEditor = false;
    QString m_editingTemplateID;
};

}  // namespace tanvo
