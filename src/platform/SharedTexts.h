#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace tanvo {

// Equal texts made into one: what a list of thousands of records keeps of each repeats the same
// titles and names again and again (a weekly series, the same few people), and each record read
// them anew. One per pass, on one thread.
class SharedTexts {
public:
    // `text` becomes the equal text given before, if any; an empty text stays as it is.
    void share(QString& text);
    void share(std::optional<QString>& text)
    {
        if (text)
            share(*text);
    }

private:
    QSet<QString> m_texts;
};

}  // namespace tanvo
