#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace tanvo {

// Splits a body that arrives in pieces into lines without their breaks (LF, CR LF or a lone
// CR), whatever the piece boundaries: a line, a CR LF pair or a multi-byte character split
// between two pieces comes out whole. Empty lines are left out.
//
// Each byte is looked at once, however long a line grows over many pieces, and no line may grow
// beyond `maximumLineBytes`: past it the reader stops with `isOverLimit`, keeping nothing more.
class ServerSentEventLines {
public:
    // One event line the cloud service sends is a few hundred bytes; 8 MiB leaves room for any
    // real one (an answer sent whole in a single event included).
    static constexpr qsizetype defaultMaximumLineBytes = qsizetype(8) << 20;

    explicit ServerSentEventLines(qsizetype maximumLineBytes = defaultMaximumLineBytes)
        : m_maximumLineBytes(maximumLineBytes)
    {
    }

    // The lines completed by `bytes`; nothing once over the limit.
    QList<QByteArray> feed(const QByteArray& bytes);
    // The last line when the body ended without a line break.
    std::optional<QByteArray> finish();

    // A line grew past the limit; the reader takes nothing more.
    bool isOverLimit() const { return m_isOverLimit; }
    qsizetype maximumLineBytes() const { return m_maximumLineBytes; }

private:
    qsizetype m_maximumLineBytes;
    QByteArray m_pending;
    // How much of `m_pending` holds no line break (all of it but a CR at its very end).
    qsizetype m_scanned = 0;
    bool m_isOverLimit = false;
};

}  // namespace tanvo
