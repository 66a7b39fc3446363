#pragma once

// What every analysis tab's model shares: the detail screen it belongs to (its meeting, the
// meeting's data context, its per-section runs and its save with the error line), and one change
// signal emitted only when a value the tab shows changed. The detail screen owns its tab models,
// so what a tab holds for the user (a half-typed entry, a sync message, an error line) lasts
// while the screen exists and survives switching tabs. Main thread only.

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <memory>

namespace tanvo {

class DataContext;
class Meeting;
class MacMeetingDetailViewModel;

class DetailTabModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The stored transcript is not empty (blanks count as a transcript).
    Q_PROPERTY(bool hasTranscript READ hasTranscript NOTIFY changed)

public:
    explicit DetailTabModel(MacMeetingDetailViewModel& detail);

    bool hasTranscript() const;

public slots:
    // Reads the meeting again: the lists change in place, `changed` is emitted when a shown
    // value changed. The detail screen calls it whenever the meeting or its run state changes.
    void refresh();
    // The same for the tab's own state (a composer's text): the values alone, the lists as they
    // are. A list of thousands is not read again for a key typed.
    void refreshValues();
    // The tab is off screen: the meeting changed, and the tab reads it again (`refreshIfStale`)
    // once it is shown or asked for. A change of the meeting then reads the lists of the tab on
    // screen alone, not those of every tab.
    void markStale() { m_isStale = true; }
    void refreshIfStale()
    {
        if (m_isStale)
            refresh();
    }

signals:
    void changed();

protected:
    // The values the tab's properties show, compared between refreshes.
    virtual QVariantList values() const = 0;
    // Brings the tab's list models up to date.
    virtual void refreshLists() {}

    const std::shared_ptr<Meeting>& meeting() const;
    DataContext* context() const;
    // Saves an edit of the meeting; a failure shows in the screen's error line. Then refreshes.
    void saveEdit();
    MacMeetingDetailViewModel& detail() const { return m_detail; }

private:
    MacMeetingDetailViewModel& m_detail;
    QVariantList m_shown;
    bool m_isStale = false;
};

}  // namespace tanvo
