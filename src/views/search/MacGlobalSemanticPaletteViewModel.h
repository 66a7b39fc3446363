#pragma once

// The ask-anything palette's state: the query, a search 0.18 s after the last change (an
// overtaken search never replaces newer state), the hits grouped by kind in the order of their
// best hit, the highlighted first hit, and the texts of every row.

#include "integrations/search/MacUnifiedSearchHit.h"
#include "views/search/MacGlobalSearchDestination.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <optional>

namespace tanvo {

class MacGlobalSearchService;

class MacGlobalSemanticPaletteViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(QString selectedHitID READ selectedHitID NOTIFY hitsChanged)
    // "unavailable", "examples", "results" or "noMatches".
    Q_PROPERTY(QString resultsState READ resultsState NOTIFY resultsStateChanged)
    // Each group: "section" (upper-cased title), "countText" ("(2)") and "hits"; each hit: "id",
    // "title", "subtitle", "icon", "tint", "scoreText", "isSelected".
    Q_PROPERTY(QVariantList groups READ groups NOTIFY hitsChanged)
    Q_PROPERTY(QStringList exampleQueries READ exampleQueries CONSTANT)

public:
    static constexpr int debounceMs = 180;
    static constexpr int hitLimit = 24;

    explicit MacGlobalSemanticPaletteViewModel(QObject* parent = nullptr);
    // The service searched (the shared one by default).
    void setSearchService(MacGlobalSearchService* service);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool isSearching() const { return m_isSearching; }
    QString selectedHitID() const { return m_selectedHitID.value_or(QString()); }
    QString resultsState() const;
    QVariantList groups() const;
    const QList<MacUnifiedSearchHit>& hits() const { return m_hits; }
    static QStringList exampleQueries();

    // Row texts and destinations.
    static QString sectionTitle(const MacUnifiedSearchHit& hit);
    static QString tint(const MacUnifiedSearchHit& hit);
    static QString hitTitle(const MacUnifiedSearchHit& hit);
    static QString hitSubtitle(const MacUnifiedSearchHit& hit);
    static QString scoreText(double score);
    static MacGlobalSearchDestination destination(const MacUnifiedSearchHit& hit);

    // A click on the hit with this id.
    Q_INVOKABLE void pick(const QString& hitId);
    // Return in the field: the highlighted hit, else the first; nothing without hits.
    Q_INVOKABLE void submitSelection();
    // The close button and Escape.
    Q_INVOKABLE void close();

signals:
    void queryChanged();
    void isSearchingChanged();
    void hitsChanged();
    void resultsStateChanged();
    // A destination was chosen (`kind` empty: the palette asks to be closed).
    void picked(const QString& kind, const QString& identifier);

private:
    MacGlobalSearchService& service();
    bool isAvailable();
    void runSearch();
    void setSearching(bool value);
    void setHits(QList<MacUnifiedSearchHit> hits, std::optional<QString> selected);
    void emitPick(const MacUnifiedSearchHit& hit);

    QPointer<MacGlobalSearchService> m_service;
    QString m_query;
    QString m_pendingQuery;
    QList<MacUnifiedSearchHit> m_hits;
    std::optional<QString> m_selectedHitID;
    bool m_isSearching = false;
    QTimer m_debounce;
    QString m_lastState;
};

}  // namespace tanvo
