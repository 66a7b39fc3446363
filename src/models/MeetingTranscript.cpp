// Speaker names over a meeting's transcript, and attaching or removing its recording.
#include "models/Meeting.h"

#include "platform/Dates.h"
#include "platform/Text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <mutex>

#include <set>

namespace tanvo {

QString Meeting::transcriptWithSpeakerNames() const
{
    return withSpeakerNames(speakerLabels(), transcript());
}

QList<MeetingHighlight> Meeting::highlightsWithSpeakerNames() const
{
    return withSpeakerNames(speakerLabels(), highlights());
}

QList<MeetingHighlight> Meeting::withSpeakerNames(const TextMap& labels, QList<MeetingHighlight> highlights)
{
    if (labels.isEmpty())
        return highlights;
    for (MeetingHighlight& highlight : highlights)
        highlight.text = withSpeakerNames(labels, highlight.text);
    return highlights;
}

QString Meeting::withSpeakerNames(const TextMap& labels, const QString& text)
{
    if (labels.isEmpty() || text.isEmpty())
        return text;
    // One pass over the text with every named label at once: a name is never itself rewritten
    // (a speaker named like another label keeps the name), and a label matches only as a whole
    // label before its colon, never as the tail of a longer word. The bold form "**label:**"
    // keeps its asterisks around the name.
    QStringList alternatives;
    QHash<QString, QString> nameOfLabel;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const QStringList words = it.key().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QStringList escaped;
        for (const QString& word : words)
            escaped.append(QRegularExpression::escape(word));
        alternatives.append(escaped.join(QStringLiteral("\\s+")));
        nameOfLabel.insert(words.join(QLatin1Char(' ')), it.value());
    }
    if (alternatives.isEmpty())
        return text;
    // Longer labels first, so that an alternation never stops at a shorter label's prefix.
    std::sort(alternatives.begin(), alternatives.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QRegularExpression pattern(QStringLiteral("(?<![\\p{L}\\p{N}_])(?:") + alternatives.join(QLatin1Char('|'))
                                         + QStringLiteral(")(?=:)"),
                                     QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid())
        return text;
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString found = match.captured(0);
        found.replace(spaces, QStringLiteral(" "));
        result += QStringView(text).mid(last, match.capturedStart(0) - last);
        result += nameOfLabel.value(found, match.captured(0));
        last = match.capturedEnd(0);
    }
    result += QStringView(text).mid(last);
    return result;
}

namespace {

// A label or name with its white space runs collapsed to single spaces and its ends trimmed.
QString collapsedLabel(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.split(blanks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

}  // namespace

QString Meeting::withSpeakerName(const QString& person) const
{
    return withSpeakerName(speakerLabels(), person);
}

QString Meeting::withSpeakerName(const TextMap& labels, const QString& person)
{
    if (labels.isEmpty())
        return person;
    const QString key = collapsedLabel(person);
    if (key.isEmpty())
        return person;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        if (!it.value().isEmpty() && collapsedLabel(it.key()) == key)
            return it.value();
    }
    return person;
}

std::optional<QString> Meeting::withSpeakerName(const std::optional<QString>& person) const
{
    if (!person)
        return person;
    return withSpeakerName(*person);
}

QList<ActionItem> Meeting::actionItemsWithSpeakerNames() const
{
    QList<ActionItem> items = actionItems();
    const TextMap labels = speakerLabels();
    if (labels.isEmpty())
        return items;
    for (ActionItem& item : items) {
        if (item.assignee)
            item.assignee = withSpeakerName(labels, *item.assignee);
    }
    return items;
}

QList<Decision> Meeting::decisionsWithSpeakerNames() const
{
    QList<Decision> decisions = this->decisions();
    const TextMap labels = speakerLabels();
    if (labels.isEmpty())
        return decisions;
    for (Decision& decision : decisions) {
        if (decision.madeBy)
            decision.madeBy = withSpeakerName(labels, *decision.madeBy);
    }
    return decisions;
}

QStringList Meeting::attendeesWithNamedSpeakers() const
{
    QStringList people;
    QSet<QString> seen;
    const auto add = [&](const QString& name) {
        const QString trimmed = Text::trimmed(name);
        if (trimmed.isEmpty() || seen.contains(trimmed.toLower()))
            return;
        seen.insert(trimmed.toLower());
        people.append(trimmed);
    };
    for (const QString& name : participants())
        add(name);
    const TextMap labels = speakerLabels();
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        add(it.value());
    return people;
}

QStringList Meeting::detectedSpeakerLabels() const
{
    const QString text = transcript();
    if (text.isEmpty())
        return {};
    {
        const std::lock_guard lock(m_detectedSpeakerLabels.mutex);
        if (m_detectedSpeakerLabels.isValid && m_detectedSpeakerLabels.transcript == text)
            return m_detectedSpeakerLabels.labels;
    }
    // "Speaker", white space, one to three ASCII letters or digits, then (after optional white
    // space) a colon that is not part of the label; any Unicode white space, as the
    // transcription may write any of it. Found by a plain search for the word: a pattern run
    // over a transcript of megabytes took tens of milliseconds.
    const auto isWhiteSpace = [](QChar c) {
        const QChar::Category category = c.category();
        return (c >= u'\t' && c <= u'\r') || category == QChar::Separator_Space || category == QChar::Separator_Line
               || category == QChar::Separator_Paragraph;
    };
    const auto isCodeCharacter = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    };
    const QStringView view(text);
    const QStringView word(u"Speaker");
    std::set<QString> labels;
    for (qsizetype from = view.indexOf(word); from >= 0; from = view.indexOf(word, from)) {
        qsizetype at = from + word.size();
        const qsizetype spaceStart = at;
        while (at < view.size() && isWhiteSpace(view[at]))
            ++at;
        const qsizetype codeStart = at;
        while (at < view.size() && at - codeStart <= 3 && isCodeCharacter(view[at]))
            ++at;
        const qsizetype codeLength = at - codeStart;
        qsizetype colon = at;
        while (colon < view.size() && isWhiteSpace(view[colon]))
            ++colon;
        if (codeStart == spaceStart || codeLength < 1 || codeLength > 3 || colon >= view.size() || view[colon] != u':') {
            ++from;
            continue;
        }
        QString label = view.mid(from, at - from).toString();
        label.replace(QStringLiteral("  "), QStringLiteral(" "));
        labels.insert(label);
        from = at;
    }
    QStringList found(labels.begin(), labels.end());
    const std::lock_guard lock(m_detectedSpeakerLabels.mutex);
    m_detectedSpeakerLabels.transcript = text;
    m_detectedSpeakerLabels.labels = found;
    m_detectedSpeakerLabels.isValid = true;
    return found;
}

void Meeting::attachAudio(const QByteArray& data, double durationSeconds, const QString& format)
{
    setAudioData(data);
    setAudioDuration(durationSeconds);
    setAudioFormat(format);
    touch();
}

void Meeting::clearAudio()
{
    setAudioData(std::nullopt);
    setAudioDuration(std::nullopt);
    setAudioFormat(QString());
    touch();
}

}  // namespace tanvo
