/*
 * Keeps a hash from meeting id to that meeting's speaker names and applies it to people and quotes
 * shown away from the meeting. Entries with a null id or an empty map are kept out of the hash, so
 * a lookup that finds nothing simply leaves the text as it is.
 */
#include "models/SpeakerNames.h"

namespace tanvo {

const QStringList& SpeakerNames::storedFields()
{
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("speakerLabelsJSON")};
    return fields;
}

SpeakerNames SpeakerNames::fromStoredValues(const QList<QVariantList>& rows)
{
    SpeakerNames names;
    for (const QVariantList& row : rows)
        names.addStoredValues(row);
    return names;
}

void SpeakerNames::addStoredValues(const QVariantList& values)
{
    // The positions follow `storedFields`. `value` gives an invalid QVariant past the end, so a
    // short row yields a null id or an empty text instead of an out-of-range read.
    add(values.value(0).toUuid(), values.value(1).toString());
}

void SpeakerNames::add(const QUuid& meetingId, const QString& speakerLabelsJSON)
{
    // Most meetings keep the empty map: read without decoding it.
    const QString trimmed = speakerLabelsJSON.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("{}")) {
        // Removing, not just skipping, matters when a meeting is read again: names cleared since
        // then must not linger.
        m_labels.remove(meetingId);
        return;
    }
    add(meetingId, Meeting::textMapFromJSON(trimmed));
}

void SpeakerNames::add(const QUuid& meetingId, const TextMap& speakerLabels)
{
    if (meetingId.isNull() || speakerLabels.isEmpty()) {
        m_labels.remove(meetingId);
        return;
    }
    m_labels.insert(meetingId, speakerLabels);
}

void SpeakerNames::merge(SpeakerNames&& other)
{
    // A part that was handed these names and learnt none: nothing to copy.
    if (other.m_labels.isEmpty() || other.m_labels == m_labels)
        return;
    if (m_labels.isEmpty()) {
        m_labels = std::move(other.m_labels);
        return;
    }
    // Meetings known only here stay, so an entry absent from `other` does not carry a removal
    // across.
    for (auto it = other.m_labels.cbegin(); it != other.m_labels.cend(); ++it)
        m_labels.insert(it.key(), it.value());
}

QString SpeakerNames::person(const std::optional<QUuid>& meetingId, const QString& person) const
{
    if (!meetingId || person.isEmpty())
        return person;
    const auto found = m_labels.constFind(*meetingId);
    return found == m_labels.cend() ? person : Meeting::withSpeakerName(*found, person);
}

QString SpeakerNames::quote(const std::optional<QUuid>& meetingId, const QString& text) const
{
    if (!meetingId || text.isEmpty())
        return text;
    const auto found = m_labels.constFind(*meetingId);
    return found == m_labels.cend() ? text : Meeting::withSpeakerNames(*found, text);
}

}  // namespace tanvo
