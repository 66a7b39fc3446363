#pragma once

// One Markdown table as a table model for `MarkdownView` (`MarkdownBlockModel` makes one for
// each table block and keeps it up to date): the header row as the horizontal header, the other
// rows as the table's rows, each cell's rich-text fragment and alignment. The
// view lays out only the cells it shows (a table of thousands of rows or columns scrolls inside
// the answer), so no cell is ever laid out as part of one huge rich-text table.
//
// Setting the rows of a table that grew (a streamed answer) inserts the new rows and announces
// only the rows that changed. Column widths come from the cells' plain text in the view's font,
// measured over a sample of rows, between `minimumColumnWidth` and `maximumColumnWidth`; longer
// cells wrap. A text is measured once in a font, whichever table asks (the header of thousands
// of columns of a streamed answer is not measured again when the stored answer shows it).
//
// A long cell (a megabyte, or thousands of marks) shows its start, about as much as the table
// has room for (`cellShownCost`, a layout cost as `TextBound` counts it), with a line naming the
// rest and a "Show more" step that shows as much again each time, up to `cellMaximumCost`: a
// cell laid out whole takes the main thread for a second and holds hundreds of megabytes.

#include "views/shared/TextBound.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <optional>

namespace tanvo {

class MarkdownTableModel : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A Markdown block model makes one per table.")
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY fontChanged)
    Q_PROPERTY(int fontPixelSize READ fontPixelSize NOTIFY fontChanged)
    // How many rows follow the header row.
    Q_PROPERTY(int bodyRowCount READ bodyRowCount NOTIFY rowsChanged)
    // The widths of all columns together (pixels): the view's width up to its own, and the
    // width it scrolls over (an estimate from the columns in sight falls short of the last ones).
    Q_PROPERTY(double naturalWidth READ naturalWidth NOTIFY columnWidthsChanged)
    Q_PROPERTY(int cellPadding READ cellPaddingPixels CONSTANT)
    // How tall the view lays out its rows so far (pixels; infinite: all of them). A table that
    // comes with many rows at once (a stored answer shown, a chat reopened) shows the rows a
    // step a frame (`revealStepCells` cells, about), so the view does not make the hundreds of
    // cells in sight in one turn; rows added to a table already shown (a streamed one) show at
    // once.
    Q_PROPERTY(double shownHeight READ shownHeight NOTIFY shownHeightChanged)

public:
    enum Role {
        htmlRole = Qt::UserRole + 1,
        // Qt::Alignment as an integer: the column's horizontal alignment.
        alignmentRole,
        // Whether part of the cell is not shown, and the line that names it ("" when none).
        isCutRole,
        moreTextRole,
        // Whether "Show more" shows more of the cell.
        canShowMoreRole,
    };

    // Space around a cell's text on each side, in pixels.
    static constexpr int cellPadding = 5;
    static constexpr int minimumColumnWidth = 40;
    static constexpr int maximumColumnWidth = 260;
    // How many cells are measured for the widths at most: the first rows, as many as that
    // allows (all of a narrow table's, only the header of one of thousands of columns).
    static constexpr int measuredCellBudget = 4000;

    // About how many cells each step of a table's first rows shows (of as many columns as a
    // view shows side by side, `revealedColumns` at most), a step each `revealIntervalMs`.
    static constexpr int revealStepCells = 48;
    static constexpr int revealedColumns = 12;
    static constexpr int revealIntervalMs = 16;

    // How much of a cell shows at first and, after "Show more" steps, at most (layout cost).
    static constexpr qsizetype cellShownCost = 1'600;
    static constexpr qsizetype cellMaximumCost = 16'000;

    // The start of a cell fragment whose plain text costs at most `budget` to lay out (at least
    // its first character), its open tags closed, and how many characters of its plain text
    // are left out.
    struct ShownCell {
        QString html;
        qsizetype hiddenLength = 0;
    };
    static ShownCell shownCell(QStringView html, qsizetype budget);

    explicit MarkdownTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows of cell fragments, the header row first.
    void setRows(const QList<QStringList>& rows);
    // "left", "center", "right" or "" per column.
    const QStringList& alignments() const { return m_alignments; }
    void setAlignments(const QStringList& alignments);
    QString fontFamily() const { return m_font.family(); }
    void setFontFamily(const QString& family);
    int fontPixelSize() const { return m_font.pixelSize(); }
    void setFontPixelSize(int size);
    int bodyRowCount() const { return rowCount(); }
    double naturalWidth() const;
    double shownHeight() const;
    // Whether rows still wait to be shown (they follow without being asked).
    bool isRevealing() const { return m_reveal.isActive(); }
    int cellPaddingPixels() const { return cellPadding; }

    // The width of a column in pixels, padding included.
    Q_INVOKABLE double columnWidth(int column) const;
    // Qt::Alignment as an integer: the column's horizontal alignment.
    Q_INVOKABLE int columnAlignment(int column) const { return alignment(column); }
    // Shows more of a body cell that is cut (row 0: the first row under the header).
    Q_INVOKABLE void showMoreOfCell(int row, int column);

    // The plain text of a cell fragment: tags dropped, the escapes the renderer writes undone.
    static QString plainText(QStringView html);

signals:
    void rowsChanged();
    void fontChanged();
    // The widths changed (a new font, or rows of the measured sample changed): the view asks
    // for them again.
    void columnWidthsChanged();
    void shownHeightChanged();

private:
    QString cell(int row, int column) const;
    // How much of a cell shows (row 0: the header).
    TextBound cellBound(int row, int column) const;
    static quint64 cellKey(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
    int alignment(int column) const;
    // How many of `rows` rows are measured for the widths.
    int measuredRowCount(qsizetype rows) const;
    void clearWidths();
    // Shows the first step of a table's rows, and the rest a step a frame.
    void startReveal();
    void revealMore();
    int revealStepRows() const;
    // The widest measured text of each column asked for so far, once the table has `rows`
    // (of the same header).
    QHash<int, double> widestAfter(const QList<QStringList>& rows) const;
    // The width of the start of a cell's plain text (row 0: the header, in semibold).
    double advance(const QString& cell, int row) const;
    // A column's width from its widest text: padded, within the bounds.
    static double widthFor(double widest);

    QList<QStringList> m_rows;
    // The cells opened further with "Show more", by `cellKey`.
    QHash<quint64, TextBound> m_cellBounds;
    QStringList m_alignments;
    int m_columns = 0;
    QFont m_font;
    // By column, for the columns the view asked for: the widest text measured (pixels).
    mutable QHash<int, double> m_widest;
    mutable std::optional<QFontMetricsF> m_metrics;
    mutable std::optional<QFontMetricsF> m_headerMetrics;
    // The widths measured in those fonts, by text (shared by all tables).
    mutable std::shared_ptr<QHash<QString, double>> m_widths;
    mutable std::shared_ptr<QHash<QString, double>> m_headerWidths;
    mutable double m_naturalWidth = -1;  // below 0: not counted since the widths changed
    // The body rows shown so far, while the rest are revealed a step a frame.
    int m_shownRows = 0;
    QTimer m_reveal;
};

}  // namespace tanvo
