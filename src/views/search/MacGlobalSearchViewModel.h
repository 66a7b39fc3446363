#pragma once

// What the global search view shows for one query: the non-empty sections with their rows, the
// header texts and the empty state. The sections are derived afresh whenever the query, the
// limit or any searched record type changes in the data context: over a store file on a worker
// (GlobalSearchScan), the latest query winning (a search still running for an earlier text is
// stopped and its result dropped), the last sections shown meanwhile; a store in memory only is
// searched at once. The page's sections are a keyed list of rows that takes new results a
// section a frame: a section whose rows stay the same keeps its rows on the page, and no turn
// makes every section's rows.

#include "views/search/GlobalSearchResults.h"
#include "views/shared/KeyedRowsModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <atomic>
#include <memory>

namespace tanvo {

class DataContext;

class MacGlobalSearchViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int perSectionLimit READ perSectionLimit WRITE setPerSectionLimit NOTIFY perSectionLimitChanged)
    // Each section: "title", "icon", "color", "count" and "rows"; each row: "title", "subtitle",
    // "icon", "tint", "kind" and "identifier" (the destination).
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    // The sections as the page shows them, keyed by title, each with the roles of `sections`: the
    // latest results' sections come one a frame, in their order; until its turn a section of the
    // earlier results that is also in the latest keeps its place and rows, and one that is not
    // leaves at once.
    Q_PROPERTY(tanvo::KeyedRowsModel* shownSections READ shownSections CONSTANT)
    Q_PROPERTY(bool hasNoHits READ hasNoHits NOTIFY sectionsChanged)
    Q_PROPERTY(QString matchCountText READ matchCountText NOTIFY sectionsChanged)
    Q_PROPERTY(QString quotedQuery READ quotedQuery NOTIFY queryChanged)
    Q_PROPERTY(QString resultsLine READ resultsLine NOTIFY queryChanged)
    Q_PROPERTY(QString noMatchesText READ noMatchesText NOTIFY queryChanged)
    // A search for the current query is still running.
    Q_PROPERTY(bool isComputing READ isComputing NOTIFY isComputingChanged)

public:
    // Searches the shared data store's main context unless given another.
    explicit MacGlobalSearchViewModel(QObject* parent = nullptr);
    ~MacGlobalSearchViewModel() override;
    void setContext(DataContext* context);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    int perSectionLimit() const { return m_perSectionLimit; }
    void setPerSectionLimit(int limit);

    QVariantList sections() const;
    KeyedRowsModel* shownSections() { return &m_shown; }
    const QList<GlobalSearchSection>& sectionList() const { return m_sections; }
    bool hasNoHits() const { return m_sections.isEmpty(); }
    QString matchCountText() const;
    // The query between typographic quotes, as the header and the empty state show it: a long
    // query shows its first `shownQueryLength` characters and "…", on one line. The search itself
    // uses the whole query.
    QString quotedQuery() const;
    static constexpr qsizetype shownQueryLength = 80;
    QString resultsLine() const { return QStringLiteral("Results for ") + quotedQuery(); }
    QString noMatchesText() const;
    bool isComputing() const { return m_isComputing; }

signals:
    void queryChanged();
    void perSectionLimitChanged();
    void sectionsChanged();
    void isComputingChanged();

private:
    DataContext* context();
    void refresh();
    void scheduleRefresh();
    void setComputing(bool computing);
    void show(QList<GlobalSearchSection> sections);
    // Puts the next of the latest sections into `shownSections`.
    void showNextSection();

    QPointer<DataContext> m_context;
    QMetaObject::Connection m_changes;
    QString m_query;
    int m_perSectionLimit = 8;
    QList<GlobalSearchSection> m_sections;
    bool m_refreshPending = false;
    bool m_isComputing = false;
    // The search running on a worker, told to stop when a later one starts.
    std::shared_ptr<std::atomic<bool>> m_cancelRunning;
    quint64 m_searches = 0;
    KeyedRowsModel m_shown;
    // How many of the latest sections `shownSections` has, and the timer that adds the next.
    qsizetype m_sectionsShown = 0;
    QTimer m_nextSection;
};

}  // namespace tanvo
