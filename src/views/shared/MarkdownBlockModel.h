#pragma once

// The blocks of one Markdown text as list rows for `MarkdownView`. Setting a longer text that
// begins with the current one (a streamed answer growing) re-parses only its unfinished end and
// changes only the rows whose block changed, so the view rebuilds the last block or two, never
// the whole text. Of a very long text only the start is shown (see `TextBound`), never a part of
// a table: its cells are laid out only where they are seen.

#include "views/shared/MarkdownBlocks.h"
#include "views/shared/MarkdownTheme.h"
#include "views/shared/MarkdownTableModel.h"
#include "views/shared/TextBound.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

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
    // How much of a text is laid out at first and at most (layout cost, see `TextBound`).
    void setBound(const TextBound& bound);

    // How far past the bound a table may run on (UTF-16 units): its cells are laid out only
    // where they are seen, but the whole table is parsed again while it streams.
    static constexpr qsizetype maximumTableLength = 200'000;

signals:
    void markdownChanged();
    void styleChanged();
    void countChanged();
    void truncationChanged();
    void fontFamilyChanged();

private:
    void setStyle(const MarkdownStyle& style);
    // The part of the text the bound shows, run on to the end of a table it would cut.
    QStringView shownPart() const;
    // Parses the part of the text the bound shows, when it changed.
    void showBoundedPart();
    // Takes `blocks`, of which the first `unchanged` are known to equal the current ones.
    void apply(const QList<MarkdownBlock>& blocks, qsizetype unchanged);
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
    QList<MarkdownBlock> m_blocks;
    QString m_fontFamily = QStringLiteral("Inter");
    // The models of the table blocks, by row, made when the view first asks for one.
    mutable QHash<qsizetype, MarkdownTableModel*> m_tables;
    MarkdownTableModel* tableAt(qsizetype row) const;
};

}  // namespace tanvo
