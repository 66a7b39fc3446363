#pragma once

// How much of a long outside text (a model's answer, a transcript, a file) one view lays out.
// Laying out text costs time in proportion to its length and more: a chat bubble of megabytes
// holds the window for minutes. A view shows the start of the text whose layout cost
// (`Text::layoutCost`: a UTF-16 unit costs 1, an emoji the colour font composes hundreds) is at
// most `shownLength`, and each "Show more" adds as much again, up to `maximumLength`; what stays
// hidden is named under it. So a text of plain letters shows its first 20,000 characters, and
// one of joined emoji (a family, a flag) its first few dozen of them.
//
// `TextBound` is the rule, shared by `MarkdownBlockModel` and `LongTextBound`; `LongTextBound`
// offers it to QML for plain and light-Markdown text views. Main thread only.

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace tanvo {

class TextBound {
public:
    static constexpr qsizetype defaultShownLength = 20'000;
    static constexpr qsizetype defaultMaximumLength = 200'000;

    explicit TextBound(qsizetype shownLength = defaultShownLength, qsizetype maximumLength = defaultMaximumLength)
        : m_initial(shownLength), m_shown(shownLength), m_maximum(std::max(shownLength, maximumLength))
    {
    }

    qsizetype shownLength() const { return m_shown; }
    // The part of `text` shown (never ending inside a surrogate pair).
    QStringView shown(QStringView text) const;
    bool isTruncated(QStringView text) const { return shown(text).size() < text.size(); }
    bool canShowMore(QStringView text) const { return isTruncated(text) && m_shown < m_maximum; }
    // Shows `initial` more, up to the maximum; false when nothing more can be shown.
    bool showMore(QStringView text);
    // The same for a text the caller knows is cut (a fragment the view shows the start of).
    bool showMoreOfCutText();
    // The text changes from `previous` to `next`: a text that only grew (a streamed answer)
    // keeps what "Show more" opened, any other goes back to the first part. Compares only the
    // part shown, so a growing text of megabytes costs no more than a short one.
    void follow(QStringView previous, QStringView next);
    // The line under a cut text: how much is hidden, and whether "Show more" can show it.
    QString moreText(QStringView text) const { return moreText(text, shown(text).size()); }
    // The same when the view shows the first `shownLength` units of it.
    QString moreText(QStringView text, qsizetype shownLength) const { return moreTextForHidden(text.size() - shownLength); }
    // The same when `hiddenLength` units are not shown ("" when none).
    QString moreTextForHidden(qsizetype hiddenLength) const;

    // "… 4,980,000 more characters are not shown." (in the user's locale).
    static QString notShownNotice(qsizetype hiddenLength);

private:
    qsizetype m_initial;
    qsizetype m_shown;
    qsizetype m_maximum;
};

// A text bounded for a QML view: `shownText` is the part to lay out; `displayText`, for plain
// text views, the same with break opportunities in runs too long to wrap (the Markdown renderers
// put them in themselves) and, when cut, the line that names the rest.
class LongTextBound : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // How much shows at first and at most (layout cost, see `TextBound`); the defaults suit a
    // text view.
    Q_PROPERTY(int shownLength READ shownLength WRITE setShownLength NOTIFY boundChanged)
    Q_PROPERTY(int maximumLength READ maximumLength WRITE setMaximumLength NOTIFY boundChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY shownChanged)
    Q_PROPERTY(QString displayText READ displayText NOTIFY displayTextChanged)
    Q_PROPERTY(bool isTruncated READ isTruncated NOTIFY moreChanged)
    Q_PROPERTY(bool canShowMore READ canShowMore NOTIFY moreChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY moreChanged)

public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString& text);
    int shownLength() const { return int(m_bound.shownLength()); }
    void setShownLength(int length);
    int maximumLength() const { return m_maximumLength; }
    void setMaximumLength(int length);
    QString shownText() const { return m_shownText; }
    QString displayText() const;
    bool isTruncated() const { return m_bound.isTruncated(m_text); }
    bool canShowMore() const { return m_bound.canShowMore(m_text); }
    QString moreText() const { return m_bound.moreText(m_text); }

    Q_INVOKABLE void showMore();

signals:
    void textChanged();
    void boundChanged();
    void shownChanged();
    void moreChanged();
    void displayTextChanged();

private:
    void update();

    QString m_text;
    int m_maximumLength = int(TextBound::defaultMaximumLength);
    TextBound m_bound;
    QString m_shownText;
    QString m_moreText;
    bool m_truncated = false;
};

}  // namespace tanvo
