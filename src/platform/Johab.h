#pragma once

// Johab, the Korean character set of KS X 1001's annex (Windows code page 1361), which ICU has
// no converter for. Its Hangul syllables are composed from 5-bit jamo codes; its symbols and
// hanja are the rows of KS X 1001 (EUC-KR) packed two to a lead byte, read through ICU's EUC-KR
// table. Bytes below 0x80 are ASCII.

#include <QByteArrayView>
#include <QString>

namespace tanvo::Johab {

// Whether `charset` names Johab ("Johab", "x-Johab", "windows-1361", "cp1361"), in any case.
bool isJohab(QByteArrayView charset);

// Decodes pieces of Johab bytes; a character split between two pieces comes out whole with the
// second. One thread at a time.
class Decoder {
public:
    enum class OnError {
        replace,  // a malformed or unassigned sequence becomes U+FFFD
        stop,     // decoding stops at it; `hasError` tells
    };
    explicit Decoder(OnError onError = OnError::replace) : m_onError(onError) {}

    // The text of `bytes`; with `flush`, the end of the input (a lead byte left over is an error).
    QString decode(QByteArrayView bytes, bool flush);
    bool hasError() const { return m_hasError; }

private:
    // False when decoding is to stop.
    bool malformed(QString& text);

    OnError m_onError;
    int m_lead = -1;  // a lead byte waiting for its trail byte
    bool m_hasError = false;
};

}  // namespace tanvo::Johab
