#pragma once

// The blocks of one Markdown text as list rows for `MarkdownView`. Setting a longer text that
// begins with the current one (a streamed answer growing) re-parses only its unfinished end and
// changes only the rows whose block changed, so the view rebuilds the last block or two, never
// the whole text. Of a very long text only the start is shown (see `TextBound`), never a part of
// a table: its cells are laid out only where they are seen. The rows of a long text are added a
// few a frame (see `insertionBudget`), so the view never builds all of their delegates at once.

#include "views/shared/MarkdownBlocks.h"
#include "views/shared/MarkdownTheme.h"
#include "views/shared/MarkdownTableModel.h"
#include "views/shared/TextBound.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QTimer>

#include <algorithm>

namespace tanvo {

class MarkdownBlockModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(int baseFontSize READ baseFontSize WRITE setBaseFontSize NOTIFY styleChanged)
    Q_PROPERTY(QColor codeBackground READ codeBackground WRITE setCodeBackground NOTIFY styleChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY styleChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY styleChanged)
    // The theme's looks of headings, paragraphs, list items and strong text; none: the defaults.
    Q_PROPERTY(tanvo::MarkdownTheme* theme READ theme WRITE setTheme NOTIFY styleChanged)
    // The family tables measure their columns in.
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY fontFamilyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Only the start of a long text is parsed and laid out (`TextBound`); the line under it
    // names the rest, and "Show more" opens more of it.
    Q_PROPERTY(bool isTruncated READ isTruncated NOTIFY truncationChanged)
    Q_PROPERTY(bool canShowMore READ canShowMore NOTIFY truncationChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY truncationChanged)
    // The width the view lays the blocks out in, and an estimate of the height the blocks that
    // are not rows yet will take in it (0: none wait). The view keeps that much room under its
    // rows, so that a list row holding it has about its final height from the start: a list
    // that saw its rows grow for a few frames would place, remove and make them again.
    Q_PROPERTY(qreal layoutWidth READ layoutWidth WRITE setLayoutWidth NOTIFY layoutWidthChanged)
    Q_PROPERTY(qreal pendingHeight READ pendingHeight NOTIFY pendingHeightChanged)

public:
    enum Role {
        // "paragraph", "heading", "code", "table" or "rule".
        kindRole = Qt::UserRole + 1,
        htmlRole,
        // What the view shows: the fragment with the theme's line spacing (tables as they are).
        richTextRole,
        headingLevelRole,
        listDepthRole,
        markerRole,
        taskStateRole,
        quoteDepthRole,
        // Whether the block above is quoted as deeply, so the quote bars run on unbroken.
        continuesQuoteRole,
        codeRole,
        languageRole,
        // Pixels above the block: the larger of its own top margin and the bottom margin of the
        // block above; 0 for the first block.
        topSpacingRole,
        // The theme's text size (em of the view's size) and CSS weight; 0: the view's default.
        fontScaleRole,
        fontWeightRole,
        // Tables: the table's own model (`MarkdownTableModel`, owned by this model and kept up to
        // date with the block); null for other blocks.
        tableRole,
    };

    explicit MarkdownBlockModel(QObject* parent = nullptr);

    // Made by QML, the model parses its text once, when all its properties are set: each of
    // them (the text, the size, the colours) would parse it again.
    void classBegin() override;
    void componentComplete() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString& markdown);
    int baseFontSize() const { return m_style.baseFontSize; }
    void setBaseFontSize(int size);
    QColor codeBackground() const { return m_style.codeBackground; }
    void setCodeBackground(const QColor& color);
    QColor linkColor() const { return m_style.linkColor; }
    void setLinkColor(const QColor& color);
    QColor borderColor() const { return m_style.borderColor; }
    void setBorderColor(const QColor& color);
    MarkdownTheme* theme() const { return m_theme; }
    void setTheme(MarkdownTheme* theme);
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString& family);
    int count() const { return int(m_blocks.size()); }
    const QList<MarkdownBlock>& blocks() const { return m_blocks; }
    bool isTruncated() const { return m_truncated; }
    bool canShowMore() const { return m_truncated && m_bound.canShowMore(m_markdown); }
    QString moreText() const { return m_moreText; }
    Q_INVOKABLE void showMore();
    qreal layoutWidth() const { return m_layoutWidth; }
    void setLayoutWidth(qreal width);
    qreal pendingHeight() const { return m_pendingHeight; }
    // How much of a text is laid out at first and at most (layout cost, see `TextBound`).
    void setBound(const TextBound& bound);
    // How many rows are added in one go, as layout cost (`Text::layoutCost` of a block's text,
    // plus `rowCost` for the delegate a row makes): the view builds a row's delegate as the row
    // is added, and the hundred paragraphs of a long answer built at once hold the window for a
    // quarter of a second. Rows go until their cost reaches the budget (at least one, of any
    // size); the rest follow a batch a frame (`insertionIntervalMs`), in order.
    static constexpr qsizetype defaultInsertionBudget = 4'000;
    static constexpr qsizetype rowCost = 200;
    static constexpr int insertionIntervalMs = 16;
    void setInsertionBudget(qsizetype cost) { m_insertionBudget = std::max<qsizetype>(0, cost); }
    // Whether parsed blocks still wait to be added as rows (they follow without being asked).
    bool isInserting() const { return !m_pending.isEmpty(); }

    // A text shown anew (not one that grew at its end) whose part to parse is longer than this
    // (UTF-16 units; a table is parsed to its end past the bound) is parsed on a worker: a table
    // of thousands of columns takes tens of milliseconds. The rows shown until then stay, or,
    // when there are none, the room the text will about take is kept (`pendingHeight`). While a
    // parse is under way, every change of the text or its style is parsed there too, and only
    // the latest one's blocks are taken.
    static constexpr qsizetype parsedOnWorkerLength = 32 * 1024;
    // A text that grew (a streamed answer) is parsed again from where its blocks stop being
    // final (see `MarkdownStreamParser`); when that part is longer than `parsedOnWorkerLength`
    // (the header of a table of thousands of columns is read again with every piece of its
    // rows; a stream published in large pieces), it is parsed on a worker from the parser as it
    // stands. One such parse runs at a time: while it does, the text may grow further, and its
    // blocks are taken when it lands (they are the start of the text's), then the rest is parsed
    // the same way. Another text or style asked for meanwhile wins; a short other text is
    // parsed in place at once.
    // Whether a text is being parsed on a worker (its rows follow without being asked).
    bool isParsing() const { return m_isParsing; }

    // How far past the bound a table may run on (UTF-16 units): its cells are laid out only
    // where they are seen, but the whole table is parsed again while it streams.
    static constexpr qsizetype maximumTableLength = 200'000;

signals:
    void markdownChanged();
    void styleChanged();
    void countChanged();
    void truncationChanged();
    void fontFamilyChanged();
    void layoutWidthChanged();
    void pendingHeightChanged();

private:
    void setStyle(const MarkdownStyle& style);
    // The part of the text the bound shows, run on to the end of a table it would cut.
    QStringView shownPart() const;
    // Parses the part of the text the bound shows, when it changed.
    void showBoundedPart();
    // Takes `blocks`, of which the first `unchanged` are known to equal the current ones.
    void apply(const QList<MarkdownBlock>& blocks, qsizetype unchanged);
    // Parses `m_shown` on a worker, in the current style from the start or, `following`, from a
    // copy of `m_parser` (`m_shown` extends the text it last read), and takes its blocks if no
    // other text or style was asked for meanwhile; a text that grew meanwhile is followed on.
    void parseOnWorker(bool following = false);
    // Parses the grown `m_shown` in place, or on a worker when the part read again is long.
    void follow(qsizetype unchanged);
    // Adds the next rows of `m_pending` within the budget, and comes back for the rest later.
    void insertPending();
    // Estimates the height of the blocks waiting in `m_pending` again.
    void estimatePendingHeight();
    double topSpacing(qsizetype row) const;
    bool continuesQuote(qsizetype row) const;

    QString m_markdown;
    // Between QML's classBegin and componentComplete: nothing is parsed yet.
    bool m_isBeingCreated = false;
    TextBound m_bound;
    // The part of `m_markdown` parsed and shown.
    QString m_shown;
    bool m_truncated = false;
    QString m_moreText;
    MarkdownStyle m_style;
    QPointer<MarkdownTheme> m_theme;
    MarkdownStreamParser m_parser;
    // A parse on a worker is under way; which one is the latest.
    bool m_isParsing = false;
    // The parse under way extends the one before (`parseOnWorker`, following).
    bool m_isFollowing = false;
    quint64 m_parseGeneration = 0;
    // The rows, and the blocks parsed after them that wait to be added.
    QList<MarkdownBlock> m_blocks;
    QList<MarkdownBlock> m_pending;
    qsizetype m_insertionBudget = defaultInsertionBudget;
    QTimer m_insertion;
    qreal m_layoutWidth = 0;
    qreal m_pendingHeight = 0;
    QString m_fontFamily = QStringLiteral("Inter");
    // The models of the table blocks, by row, made when the view first asks for one.
    mutable QHash<qsizetype, MarkdownTableModel*> m_tables;
    MarkdownTableModel* tableAt(qsizetype row) const;
};

}  // namespace tanvo
