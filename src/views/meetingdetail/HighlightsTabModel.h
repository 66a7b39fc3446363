#pragma once

// The Highlights tab: the generator row (find the key moments with the model, or find them again),
// the meeting's highlights
// for the timeline, and a highlight's three actions: play the recording from it, delete it, and
// share it as a clip file. A clip's audio is cut off the main thread; its location is then asked
// of the view (one save panel per clip, in order), and a failed write is shown in the error line.

#include "views/meetingdetail/DetailRowsModel.h"
#include "views/meetingdetail/GeneratorTabModel.h"

#include <QByteArray>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

struct MeetingHighlight;

class HighlightsTabModel : public GeneratorTabModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting detail's view model owns its tabs")

    Q_PROPERTY(bool hasHighlights READ hasHighlights NOTIFY changed)
    // "timeline", "emptyWithTranscript" or "emptyWithoutTranscript".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    // The stored highlights by time offset (equal offsets in stored order): rowID, timestamp
    // (seconds), timeText ("m:ss"), text, note, type (raw), the kind's kindLabel, kindSymbol and
    // kindColor (hex), isFirst, isLast.
    Q_PROPERTY(tanvo::DetailRowsModel* highlights READ highlights CONSTANT)
    // The meeting has a recording to play from a highlight.
    Q_PROPERTY(bool canSeek READ canSeek NOTIFY changed)

    // A run needs a transcript. A failed clip shows in generationError too.
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY changed)

    // Clips whose audio is being cut.
    Q_PROPERTY(bool isPreparingClip READ isPreparingClip NOTIFY changed)
    // The name proposed for the clip waiting for its location; empty when none waits.
    Q_PROPERTY(QString pendingClipName READ pendingClipName NOTIFY changed)
    Q_PROPERTY(QString lastSavedClipPath READ lastSavedClipPath NOTIFY changed)

public:
    explicit HighlightsTabModel(MacMeetingDetailViewModel& detail);

    bool hasHighlights() const { return m_highlights->count() > 0; }
    QString body() const;
    DetailRowsModel* highlights() const { return m_highlights; }
    bool canSeek() const;
    bool canGenerate() const { return hasTranscript(); }
    bool isPreparingClip() const { return m_preparingClips > 0; }
    QString pendingClipName() const { return m_pendingClips.isEmpty() ? QString() : m_pendingClips.first().name; }
    QString lastSavedClipPath() const { return m_lastSavedClipPath; }

    // Plays the recording from the highlight's time (starting or resuming playback first).
    Q_INVOKABLE void seekToHighlight(const QString& id);
    // Removes the highlight (UUID text), refreshes `updatedAt` and saves.
    Q_INVOKABLE void deleteHighlight(const QString& id);
    // Builds the highlight's clip (30 s around it within the recording); the view is then asked
    // for its location through `clipSaveRequested`.
    Q_INVOKABLE void shareHighlightClip(const QString& id);
    // Writes the waiting clip at the chosen location (".meetingclip" added unless its name ends
    // in it), or drops it; the next waiting clip is asked for then.
    Q_INVOKABLE void saveClip(const QUrl& location, const QUrl& folder = {}, const QString& typedName = {});
    // The save panel's first location: the waiting clip's name in the documents folder.
    Q_INVOKABLE QUrl proposedClipLocation() const;
    Q_INVOKABLE void cancelClip();

signals:
    // A clip waits for its location (pendingClipName holds its proposed name).
    void clipSaveRequested();

protected:
    bool hasResults() const override { return hasHighlights(); }
    QCoro::Task<void> run(std::shared_ptr<Meeting> meeting, DataContext* context) override;
    QVariantList values() const override;
    void refreshLists() override;

private:
    struct PendingClip {
        QByteArray data;
        QString name;
    };
    std::optional<MeetingHighlight> storedHighlight(const QString& id) const;
    QCoro::Task<void> performShare(std::shared_ptr<Meeting> record, MeetingHighlight highlight);
    void finishPendingClip();

    DetailRowsModel* m_highlights;
    int m_preparingClips = 0;
    QList<PendingClip> m_pendingClips;
    QString m_lastSavedClipPath;
};

}  // namespace tanvo
