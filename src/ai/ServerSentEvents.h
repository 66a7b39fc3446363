#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace tanvo {

// Splits a body that arrives in pieces into lines without their breaks (LF, CR LF or a lone
// CR), whatever the piece boundaries: a line, a CR LF pair or a multi-byte character split
// between two pieces comes out whole. Empty lines are left out.
class ServerSentEventLines {
public:
    // The lines completed by `bytes`.
    QList<QByteArray> feed(const QByteArray& bytes);
    // The last line when the body ended without a line break.
    std::optional<QByteArray> finish();

private:
    QByteArray m_pending;
};

}  // namespace tanvo
