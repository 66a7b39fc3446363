#pragma once

// An HTTP body decoded by its Content-Encoding (none, "identity", "gzip" or "deflate", through
// zlib) as its bytes arrive, giving out no more decoded bytes at a time than asked for: a few
// kilobytes of compressed text can expand to gigabytes, and only as much of them as the reader
// takes is ever decoded. The client asks for these encodings itself, so it decodes them itself
// and so bounds them (Qt's own decoding stops such a body with a bare "Decompression failed").
//
// Not thread-safe; one decoder per body.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace tanvo {

class ContentDecoder {
public:
    // What the client sends as Accept-Encoding.
    static constexpr const char* acceptedEncodings = "gzip, deflate";

    // `contentEncoding`: the response's Content-Encoding header (empty: none).
    explicit ContentDecoder(QByteArrayView contentEncoding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Takes more of the body as it came over the network.
    void feed(const QByteArray& bytes);
    // Up to `maximumBytes` of the decoded body that were not read yet (empty: nothing decoded
    // from what was fed so far, or a failure).
    QByteArray read(qsizetype maximumBytes);
    // Whether what was fed may still give decoded bytes.
    bool hasPending() const;
    // Why the body cannot be decoded (an unknown encoding, corrupt data); empty while it can.
    QString error() const { return m_error; }

private:
    struct Inflater;
    std::unique_ptr<Inflater> m_inflater;  // none: the body is as it came
    QByteArray m_input;                    // fed; decoded up to `m_consumed`
    qsizetype m_consumed = 0;
    bool m_ended = false;                  // the compressed stream ended
    bool m_outputWaiting = false;          // the last read filled what was asked for
    QString m_error;
};

}  // namespace tanvo
