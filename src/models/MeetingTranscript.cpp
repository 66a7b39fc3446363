// Speaker names over a meeting's transcript, and attaching or removing its recording.
#include "models/Meeting.h"

#include "platform/Dates.h"

#include <QRegularExpression>

#include <set>

namespace tanvo {

QString Meeting::transcriptWithSpeakerNames() const
{
    const TextMap labels = speakerLabels();
    if (labels.isEmpty())
        return transcript();
    QString text = transcript();
    if (text.isEmpty())
        return text;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        const QString& label = it.key();
        const QString& name = it.value();
        if (name.isEmpty())
            continue;
        text.replace(QStringLiteral("**") + label + QStringLiteral(":**"), QStringLiteral("**") + name + QStringLiteral(":**"));
        text.replace(label + QLatin1Char(':'), name + QLatin1Char(':'));
    }
    return text;
}

QStringList Meeting::detectedSpeakerLabels() const
{
    const QString text = transcript();
    if (text.isEmpty())
        return {};
    // Unicode white space for \s, as the transcription may write any of it.
    static const QRegularExpression pattern(QStringLiteral("Speaker\\s+[A-Za-z0-9]{1,3}(?=\\s*:)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid())
        return {};
    std::set<QString> labels;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        QString label = matches.next().captured(0);
        label.replace(QStringLiteral("  "), QStringLiteral(" "));
        labels.insert(label);
    }
    return QStringList(labels.begin(), labels.end());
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
