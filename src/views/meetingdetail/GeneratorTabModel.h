#pragma once

// What the Highlights and Drafts tabs share: a generator row whose texts switch between their
// "Generate" and "Refresh" forms once the meeting holds results, the progress of the
// application's one run of the tab's service (so every meeting's tab shows it), and the last
// failed run of this screen, cleared when the next one starts. A run outlives the screen: its
// result is stored on the meeting that started it.

#include "views/meetingdetail/DetailTabModel.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

class GeneratorTabModel : public DetailTabModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY changed)
    // The run's status line; empty when idle.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString generatorTitle READ generatorTitle NOTIFY changed)
    Q_PROPERTY(QString generatorSubtitle READ generatorSubtitle NOTIFY changed)
    Q_PROPERTY(QString generatorSymbol READ generatorSymbol NOTIFY changed)
    Q_PROPERTY(QString generatorLabel READ generatorLabel NOTIFY changed)
    // The last failure of a run started here; empty: none.
    Q_PROPERTY(QString generationError READ generationError NOTIFY changed)

public:
    struct Texts {
        QString title;
        QString subtitle;
    };
    // `service`: the shared service, with the properties isGenerating and status and their
    // change signals.
    GeneratorTabModel(MacMeetingDetailViewModel& detail, QObject& service, Texts generate, Texts refresh);

    bool isGenerating() const;
    QString status() const;
    QString generatorTitle() const { return hasResults() ? m_refresh.title : m_generate.title; }
    QString generatorSubtitle() const { return hasResults() ? m_refresh.subtitle : m_generate.subtitle; }
    QString generatorSymbol() const;
    QString generatorLabel() const;
    QString generationError() const { return m_generationError.value_or(QString()); }

    // Starts a run for the meeting unless one runs already.
    Q_INVOKABLE void generate();

protected:
    // The meeting holds what the service makes (the row's forms follow this).
    virtual bool hasResults() const = 0;
    // The service's run for the meeting; throws its failure.
    virtual QCoro::Task<void> run(std::shared_ptr<Meeting> meeting, DataContext* context) = 0;
    void setGenerationError(const std::optional<QString>& text);
    QVariantList generatorValues() const;

private:
    QCoro::Task<void> performGenerate();

    QPointer<QObject> m_service;
    Texts m_generate;
    Texts m_refresh;
    std::optional<QString> m_generationError;
};

}  // namespace tanvo
