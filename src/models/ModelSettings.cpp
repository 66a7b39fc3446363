/*
 * Defines the schema of the generation settings record and passes it to the Record base, through
 * whose typed getters the header's accessors read.
 */
#include "models/ModelSettings.h"

namespace tanvo {

const RecordType& ModelSettings::schema()
{
    // Keep the fields in the order of the Field enum, which the accessors use to address them.
    static const RecordType type{
        QStringLiteral("ModelSettings"),
        {
            textField(QStringLiteral("modelId")),
            integerField(QStringLiteral("maxTokens"), 1024),
            doubleField(QStringLiteral("temperature"), 0.7),
            doubleField(QStringLiteral("topP"), 0.9),
            doubleField(QStringLiteral("repetitionPenalty"), 1.0),
            textField(QStringLiteral("systemPrompt")),
        },
        {},
        [] { return std::make_shared<ModelSettings>(); }};
    return type;
}

ModelSettings::ModelSettings() : Record(schema()) {}

}  // namespace tanvo
