#pragma once

// How many of a list of chips (topics or names taken from a model's answer, a transcript or an
// address book, any number of them) a wrapping row lays out: the first `firstCount`, then, on
// each `showMore` (the "+N more" chip), `moreCount` more. A row of thousands of chips would be
// made and laid out at once; what the user can reach stays the same, a batch at a time.
// A new list of texts keeps what was opened. Main thread only.

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

namespace tanvo {

class ChipsShown : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QStringList texts READ texts WRITE setTexts NOTIFY textsChanged)
    Q_PROPERTY(int firstCount READ firstCount WRITE setFirstCount NOTIFY limitsChanged)
    Q_PROPERTY(int moreCount READ moreCount WRITE setMoreCount NOTIFY limitsChanged)
    // The texts laid out, from the first.
    Q_PROPERTY(QStringList shown READ shown NOTIFY shownChanged)
    // How many are not laid out; "" or "+N more" (the count in the user's locale).
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY shownChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY shownChanged)

public:
    static constexpr int defaultFirstCount = 24;
    static constexpr int defaultMoreCount = 200;

    explicit ChipsShown(QObject* parent = nullptr);

    QStringList texts() const { return m_texts; }
    void setTexts(const QStringList& texts);
    int firstCount() const { return m_firstCount; }
    void setFirstCount(int count);
    int moreCount() const { return m_moreCount; }
    void setMoreCount(int count);

    QStringList shown() const { return m_shown; }
    int hiddenCount() const { return int(m_texts.size() - m_shown.size()); }
    QString moreText() const;

    // Lays out `moreCount` more of the texts (nothing when all show).
    Q_INVOKABLE void showMore();

signals:
    void textsChanged();
    void limitsChanged();
    void shownChanged();

private:
    void update();

    QStringList m_texts;
    QStringList m_shown;
    int m_firstCount = defaultFirstCount;
    int m_moreCount = defaultMoreCount;
    // How many "+N more" opened so far.
    int m_opened = 0;
    // The hidden count last announced.
    int m_shownHidden = 0;
};

}  // namespace tanvo
