#pragma once

// The state of the compose sheet: where it was opened (which fixes or offers the scope), the
// chosen template, time window and instructions, the generation run by the shared drafting
// service (whose busy flag and status every sheet follows), the finished draft in place of the
// form, and the actions on it (copy, export, e-mail, new draft). The sheet never closes itself:
// Cancel, Done, the close button and Escape ask the presenter through `onClose`.
//
// A generation goes on in the service when the sheet closes; its draft is then shown nowhere.
// Main thread only.

#include "views/compose/ComposeOptions.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <optional>

namespace tanvo {

class MultiSourceDraftService;
class ProjectService;

class MacComposeSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Set by the presenter: "global" (the Today view), "project" or "client" with the record's
    // id and name.
    Q_PROPERTY(QString originKind READ originKind WRITE setOriginKind NOTIFY originChanged)
    Q_PROPERTY(QString originID READ originID WRITE setOriginID NOTIFY originChanged)
    Q_PROPERTY(QString originName READ originName WRITE setOriginName NOTIFY originChanged)

    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY draftChanged)

    // The scope row: the current scope's kind caption, name and symbol, and whether it is a menu
    // of `scopeOptions` (each "id", "name", "symbol") or a fixed row with the lock.
    Q_PROPERTY(bool hasScope READ hasScope NOTIFY scopeChanged)
    Q_PROPERTY(QString scopeKindCaption READ scopeKindCaption NOTIFY scopeChanged)
    Q_PROPERTY(QString scopeName READ scopeName NOTIFY scopeChanged)
    Q_PROPERTY(QString scopeSymbol READ scopeSymbol NOTIFY scopeChanged)
    Q_PROPERTY(bool showsScopeMenu READ showsScopeMenu NOTIFY scopeChanged)
    Q_PROPERTY(QVariantList scopeOptions READ scopeOptions NOTIFY scopeChanged)

    // Each "raw", "title", "subtitle", "icon", "isSelected", in template order.
    Q_PROPERTY(QVariantList templateOptions READ templateOptions NOTIFY selectedTemplateChanged)
    Q_PROPERTY(QString selectedTemplate READ selectedTemplateRaw WRITE setSelectedTemplateRaw NOTIFY selectedTemplateChanged)
    // Each "raw", "label", "helpText", "icon", "isSelected", in chip order.
    Q_PROPERTY(QVariantList dateRangeOptions READ dateRangeOptions NOTIFY dateRangeModeChanged)
    Q_PROPERTY(QString dateRangeMode READ dateRangeModeRaw WRITE setDateRangeModeRaw NOTIFY dateRangeModeChanged)
    Q_PROPERTY(bool isCustomRange READ isCustomRange NOTIFY dateRangeModeChanged)
    Q_PROPERTY(QDateTime customStart READ customStart WRITE setCustomStart NOTIFY customRangeChanged)
    Q_PROPERTY(QDateTime customEnd READ customEnd WRITE setCustomEnd NOTIFY customRangeChanged)
    Q_PROPERTY(QString customStartText READ customStartText NOTIFY customRangeChanged)
    Q_PROPERTY(QString customEndText READ customEndText NOTIFY customRangeChanged)
    Q_PROPERTY(QString userPrompt READ userPrompt WRITE setUserPrompt NOTIFY userPromptChanged)

    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY serviceChanged)
    // The service's status, "Drafting…" while it works without one.
    Q_PROPERTY(QString statusText READ statusText NOTIFY serviceChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY serviceChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

    Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY draftChanged)
    Q_PROPERTY(QString draftTitle READ draftTitle NOTIFY draftChanged)
    Q_PROPERTY(QString draftBody READ draftBody NOTIFY draftChanged)
    Q_PROPERTY(QString draftIcon READ draftIcon NOTIFY draftChanged)
    Q_PROPERTY(QString draftGeneratedText READ draftGeneratedText NOTIFY draftChanged)
    // The source meetings joined with " · "; empty when there are none.
    Q_PROPERTY(QString draftSourcesText READ draftSourcesText NOTIFY draftChanged)
    // Each "format" (0 PDF, 1 DOCX, 2 plain text) and "title".
    Q_PROPERTY(QVariantList exportOptions READ exportOptions CONSTANT)

    // An export or e-mail alert (empty title: none).
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)

public:
    // Over the shared drafting and project services.
    explicit MacComposeSheetViewModel(QObject* parent = nullptr);
    MacComposeSheetViewModel(MultiSourceDraftService& drafts, ProjectService& projects, QObject* parent = nullptr);
    ~MacComposeSheetViewModel() override;

    QString originKind() const;
    void setOriginKind(const QString& kind);
    QString originID() const;
    void setOriginID(const QString& id);
    QString originName() const { return m_origin.name; }
    void setOriginName(const QString& name);
    const MacComposeOrigin& origin() const { return m_origin; }
    void setOrigin(const MacComposeOrigin& origin);

    // The scopes on offer: the origin's own, or every project for the global origin.
    QList<ResolvedScope> availableScopes() const;
    // The origin's scope, or the first project; a placeholder project "—" when there is none.
    ResolvedScope defaultScope() const;
    std::optional<ResolvedScope> selectedScope() const { return m_selectedScope; }
    // Each time the sheet comes on screen: the default scope unless one is chosen.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void chooseScope(const QString& identifier);

    QString headerSubtitle() const;
    bool hasScope() const { return m_selectedScope.has_value(); }
    QString scopeKindCaption() const;
    QString scopeName() const;
    QString scopeSymbol() const;
    bool showsScopeMenu() const;
    QVariantList scopeOptions() const;

    QVariantList templateOptions() const;
    MultiSourceDraftTemplate selectedTemplate() const { return m_template; }
    QString selectedTemplateRaw() const;
    void setSelectedTemplateRaw(const QString& raw);
    QVariantList dateRangeOptions() const;
    DateRangeMode dateRangeModeValue() const { return m_dateRangeMode; }
    QString dateRangeModeRaw() const;
    void setDateRangeModeRaw(const QString& raw);
    bool isCustomRange() const { return m_dateRangeMode == DateRangeMode::custom; }
    QDateTime customStart() const { return m_customStart; }
    void setCustomStart(const QDateTime& time);
    QDateTime customEnd() const { return m_customEnd; }
    void setCustomEnd(const QDateTime& time);
    QString customStartText() const;
    QString customEndText() const;
    // Day pickers: a day keeps the time of day of the value it replaces.
    Q_INVOKABLE void setCustomStartDay(const QDate& day);
    Q_INVOKABLE void setCustomEndDay(const QDate& day);
    // The To picker offers the days from the From day on.
    Q_INVOKABLE bool isSelectableEndDay(const QDate& day) const;
    QString userPrompt() const { return m_userPrompt; }
    void setUserPrompt(const QString& text);
    // The window of the current mode at `now`; none for all meetings.
    std::optional<DraftDateRange> resolvedDateRange(const QDateTime& now) const;

    bool isGenerating() const;
    QString statusText() const;
    bool canGenerate() const;
    QString errorText() const { return m_errorText; }
    // Starts a generation (nothing without a scope); the draft or the error arrives later.
    Q_INVOKABLE void generate();

    bool hasDraft() const { return m_draft.has_value(); }
    const std::optional<MultiSourceDraft>& draft() const { return m_draft; }
    QString draftTitle() const;
    QString draftBody() const;
    QString draftIcon() const;
    QString draftGeneratedText() const;
    QString draftSourcesText() const;
    QVariantList exportOptions() const;
    // The Markdown body alone on the clipboard.
    Q_INVOKABLE void copyDraftMarkdown();
    Q_INVOKABLE QUrl proposedExportLocation(int format) const;
    Q_INVOKABLE QString exportFileExtension(int format) const;
    // The save dialog's answer: the file it gives, the folder it shows and the name typed into it
    // (ExportSupport::savedFilePath); an answer that names no file says so in the notice.
    Q_INVOKABLE void exportToLocation(int format, const QUrl& location, const QUrl& folder = {}, const QString& typedName = {});
    Q_INVOKABLE void emailDraft();
    // Back to the form with every input as it was.
    Q_INVOKABLE void startNewDraft();

    QString noticeTitle() const { return m_noticeTitle; }
    QString noticeText() const { return m_noticeText; }
    Q_INVOKABLE void dismissNotice();

    // The end of a generation started by this sheet: the draft, or the error's text.
    void finishGeneration(const std::optional<MultiSourceDraft>& draft, const QString& error);

signals:
    void originChanged();
    void scopeChanged();
    void selectedTemplateChanged();
    void dateRangeModeChanged();
    void customRangeChanged();
    void userPromptChanged();
    void serviceChanged();
    void errorTextChanged();
    void draftChanged();
    void noticeChanged();

private:
    void setErrorText(const QString& text);
    void showNotice(const QString& title, const QString& text);

    MultiSourceDraftService& m_drafts;
    ProjectService& m_projects;
    MacComposeOrigin m_origin;
    MultiSourceDraftTemplate m_template = MultiSourceDraftTemplate::statusReport;
    std::optional<ResolvedScope> m_selectedScope;
    DateRangeMode m_dateRangeMode = DateRangeMode::lastQuarter;
    QDateTime m_customStart;
    QDateTime m_customEnd;
    QString m_userPrompt;
    std::optional<MultiSourceDraft> m_draft;
    QString m_errorText;
    QString m_noticeTitle;
    QString m_noticeText;
};

}  // namespace tanvo
