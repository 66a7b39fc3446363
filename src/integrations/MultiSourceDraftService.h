#pragma once

// Writes a multi-source draft: gathers the recent meetings and linked notes of one project or
// client from the store, renders them into one structured context, asks the language model for
// a long-form Markdown document with the template's sections and length, cleans the answer and
// returns the draft. Publishes a busy flag and a status line while it works. Main thread only;
// it reads records and never writes them.

#include "ai/GenerationSettings.h"
#include "integrations/MultiSourceDraft.h"

#include <QMap>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace tanvo {

class DataContext;
class Meeting;
class MLXService;
class MosswickNote;
class RAGService;
class UserDefaults;

// A closed period of dates and times; both ends are included.
using DraftDateRange = std::pair<QDateTime, QDateTime>;

class MultiSourceDraftService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    static constexpr int maxSourceMeetings = 12;
    static constexpr int maxSourceNotes = 8;

    MultiSourceDraftService(MLXService& model, RAGService& retrieval, UserDefaults& defaults, QObject* parent = nullptr);
    static MultiSourceDraftService& shared();
    // Makes `service` the shared one (nullptr: back to the process's own); for tests.
    static void installShared(MultiSourceDraftService* service);

    bool isGenerating() const { return m_isGenerating; }
    QString status() const { return m_status; }
    // Assigned by the app shell when the main view is first shown; drafting before fails with
    // missingScope.
    DataContext* modelContext() const { return m_modelContext; }
    void setModelContext(DataContext* context) { m_modelContext = context; }

    // Throws DraftError (noModelLoaded, missingScope, noSources, parsingFailed when the answer
    // cleans to nothing), the store's error or the model service's error.
    QCoro::Task<MultiSourceDraft> generateDraft(MultiSourceDraftScope scope, MultiSourceDraftTemplate draftTemplate,
                                                std::optional<DraftDateRange> dateRange,
                                                std::optional<QString> userInstructions);

    struct ResolvedSources {
        QString label;
        QString kindRaw;
        QList<std::shared_ptr<Meeting>> meetings;
        QList<std::shared_ptr<MosswickNote>> notes;
        QStringList sourceTitles;
    };
    // The steps, each usable alone.
    static ResolvedSources resolveSources(const MultiSourceDraftScope& scope, const std::optional<DraftDateRange>& dateRange,
                                          DataContext& context);
    static QString buildContext(const QString& label, MultiSourceDraftTemplate draftTemplate,
                                const QList<std::shared_ptr<Meeting>>& meetings,
                                const QList<std::shared_ptr<MosswickNote>>& notes,
                                const std::optional<DraftDateRange>& dateRange, const std::optional<QString>& userInstructions);
    static QString buildSystemPrompt(MultiSourceDraftTemplate draftTemplate);
    static QString cleanOutput(const QString& answer);
    static QString makeTitle(MultiSourceDraftTemplate draftTemplate, const QString& label,
                             const std::optional<DraftDateRange>& dateRange);

signals:
    void isGeneratingChanged();
    void statusChanged();

private:
    struct Prepared {
        ResolvedSources sources;
        QList<QMap<QString, QString>> messages;
        GenerationSettings settings;
    };
    Prepared prepare(const MultiSourceDraftScope& scope, MultiSourceDraftTemplate draftTemplate,
                     const std::optional<DraftDateRange>& dateRange, const std::optional<QString>& userInstructions);
    MultiSourceDraft finish(const Prepared& prepared, MultiSourceDraftTemplate draftTemplate,
                            const std::optional<DraftDateRange>& dateRange, const QString& answer);
    void setGenerating(bool value);
    void setStatus(const QString& value);
    void reset();

    MLXService& m_model;
    RAGService& m_retrieval;
    UserDefaults& m_defaults;
    DataContext* m_modelContext = nullptr;
    bool m_isGenerating = false;
    QString m_status;
};

}  // namespace tanvo
