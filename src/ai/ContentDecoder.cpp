/*
 * Turns a response body into decoded bytes in slices, through zlib or by plain copying. The
 * constructor settles which: no inflater for an unencoded body, an open zlib stream for a
 * compressed one, or an error that makes later calls do nothing. feed() appends to the held input,
 * and read() advances an offset into it instead of moving bytes. Callers alternate feeding with
 * reading while hasPending() holds; the end of the stream or an error stops both for good.
 */
#include "ai/ContentDecoder.h"

#include <zlib.h>

#include <algorithm>

namespace tanvo {

struct ContentDecoder::Inflater {
    // Zeroed, because zlib reads the allocator and input fields when it opens the stream; null
    // allocators select its defaults.
    z_stream stream{};
    bool isOpen = false;

    ~Inflater()
    {
        // inflateEnd may only follow a successful open.
        if (isOpen)
            inflateEnd(&stream);
    }
};

ContentDecoder::ContentDecoder(QByteArrayView contentEncoding)
{
    const QByteArray encoding = contentEncoding.trimmed().toByteArray().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        return;
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate") {
        m_error = QStringLiteral("The server compressed its answer as \"%1\", which cannot be read.").arg(QString::fromLatin1(encoding.left(40)));
        return;
    }
    m_inflater = std::make_unique<Inflater>();
    // 32 added to the window bits: a gzip or a zlib header ("deflate" is zlib's format),
    // whichever the body has.
    m_inflater->isOpen = inflateInit2(&m_inflater->stream, MAX_WBITS + 32) == Z_OK;
    if (!m_inflater->isOpen)
        m_error = QStringLiteral("The server's compressed answer could not be read.");
}

ContentDecoder::~ContentDecoder() = default;

void ContentDecoder::feed(const QByteArray& bytes)
{
    if (!m_error.isEmpty() || m_ended || bytes.isEmpty())
        return;
    // What was decoded goes once it is half of what is held, so a body read a slice at a time
    // is not moved down once per slice.
    if (m_consumed > 0 && m_consumed >= m_input.size() / 2) {
        m_input.remove(0, m_consumed);
        m_consumed = 0;
    }
    m_input += bytes;
}

bool ContentDecoder::hasPending() const
{
    return m_error.isEmpty() && !m_ended && (m_consumed < m_input.size() || m_outputWaiting);
}

QByteArray ContentDecoder::read(qsizetype maximumBytes)
{
    if (maximumBytes <= 0 || !hasPending())
        return {};
    if (!m_inflater) {
        const QByteArray out = m_input.mid(m_consumed, maximumBytes);
        m_consumed += out.size();
        return out;
    }
    z_stream& stream = m_inflater->stream;
    // Starts at 64 KB at most and doubles on demand, so a large maximum costs memory only when the
    // data fills it: for 200000 bytes the sizes are 65536, 131072, 200000.
    QByteArray out(std::min<qsizetype>(maximumBytes, 64 * 1024), Qt::Uninitialized);
    qsizetype produced = 0;
    qsizetype consumed = m_consumed;
    for (bool progress = true; produced < maximumBytes && progress;) {
        if (produced == out.size())
            out.resize(std::min<qsizetype>(maximumBytes, out.size() * 2));
        // Set afresh on each pass, since feed() may have moved the input and a resize may have
        // moved the output. zlib does not write through next_in.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m_input.constData() + consumed));
        // zlib counts in uInt, so larger spans are passed in pieces and the loop takes up the
        // rest.
        stream.avail_in = uInt(std::min<qsizetype>(m_input.size() - consumed, 1 << 30));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = uInt(std::min<qsizetype>(out.size() - produced, 1 << 30));
        const uInt inputBefore = stream.avail_in;
        const uInt room = stream.avail_out;
        const int status = inflate(&stream, Z_NO_FLUSH);
        consumed += inputBefore - stream.avail_in;
        produced += room - stream.avail_out;
        progress = stream.avail_in != inputBefore || stream.avail_out != room;
        if (status == Z_STREAM_END) {
            m_ended = true;
            break;
        }
        // Z_BUF_ERROR only means that no progress was possible; the loop then ends and the stream
        // can go on after the next feed().
        if (status != Z_OK && status != Z_BUF_ERROR) {
            m_error = QStringLiteral("The server's compressed answer is damaged and could not be read.");
            break;
        }
    }
    m_consumed = consumed;
    if (m_ended) {
        m_input.clear();
        m_consumed = 0;
    }
    // A full buffer may leave decoded bytes inside zlib with all the input taken.
    m_outputWaiting = !m_ended && m_error.isEmpty() && produced == maximumBytes;
    out.truncate(produced);
    return out;
}

}  // namespace tanvo
