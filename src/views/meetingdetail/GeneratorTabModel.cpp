/*
 * Runs a tab's generator and reports its progress and failure. The service is known only as a
 * QObject: its state is read by property name and its two signals trigger a refresh. A subclass
 * supplies the work in run and says through hasResults which wording applies.
 */
#include "views/meetingdetail/GeneratorTabModel.h"

#include "platform/DomainError.h"

namespace tanvo {

GeneratorTabModel::GeneratorTabModel(MacMeetingDetailViewModel& detail, QObject& service, Texts generate, Texts refresh)
    : DetailTabModel(detail), m_service(&service), m_generate(std::move(generate)), m_refresh(std::move(refresh))
{
    // Connected by name because QObject itself declares neither signal; a service must provide
    // both under exactly these names.
    connect(&service, SIGNAL(isGeneratingChanged()), this, SLOT(refresh()));
    connect(&service, SIGNAL(statusChanged()), this, SLOT(refresh()));
}

bool GeneratorTabModel::isGenerating() const
{
    return m_service && m_service->property("isGenerating").toBool();
}

QString GeneratorTabModel::status() const
{
    return m_service ? m_service->property("status").toString() : QString();
}

QString GeneratorTabModel::generatorSymbol() const
{
    return hasResults() ? QStringLiteral("arrow.clockwise") : QStringLiteral("wand.and.stars");
}

QString GeneratorTabModel::generatorLabel() const
{
    return hasResults() ? QStringLiteral("Refresh") : QStringLiteral("Generate");
}

void GeneratorTabModel::generate()
{
    // A second request during a run is ignored, as is one without a meeting.
    if (meeting() && !isGenerating())
        performGenerate();
}

QCoro::Task<void> GeneratorTabModel::performGenerate()
{
    // Taken before the first suspension: the shared pointer keeps the meeting alive during the
    // run, and the guarded pointer tells afterwards whether this model still exists.
    const std::shared_ptr<Meeting> record = meeting();
    DataContext* recordContext = context();
    QPointer<GeneratorTabModel> self(this);
    // Clears the previous failure and shows that at once, before the new run starts.
    m_generationError.reset();
    refresh();
    std::optional<QString> failure;
    try {
        co_await run(record, recordContext);
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    // A screen closed meanwhile keeps nothing; the result is on the meeting that asked for it.
    if (!self)
        co_return;
    // Also called on success, where the empty value leaves no error and the refresh brings in the
    // new results.
    self->setGenerationError(failure);
}

void GeneratorTabModel::setGenerationError(const std::optional<QString>& text)
{
    m_generationError = text;
    refresh();
}

QVariantList GeneratorTabModel::generatorValues() const
{
    return {isGenerating(), status(), generatorTitle(), generationError()};
}

}  // namespace tanvo
