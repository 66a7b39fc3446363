#pragma once

// A body the test server sends gzip-encoded, made and compressed a piece at a time as the
// client reads it: hundreds of megabytes of repeated text travel as a few hundred kilobytes,
// and the test sees how much of it the client let the server make.

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace tanvo::test {

// `total` bytes, `pieceBytes` at a time from `piece(offset, size)`; `produced` (when given)
// counts the bytes made so far.
inline void serveGzip(httplib::Response& response, const std::string& contentType, std::size_t total,
                      std::function<std::string(std::size_t offset, std::size_t size)> piece,
                      std::shared_ptr<std::atomic<std::size_t>> produced = nullptr, std::size_t pieceBytes = std::size_t(1) << 20)
{
    auto stream = std::shared_ptr<z_stream>(new z_stream{}, [](z_stream* s) {
        deflateEnd(s);
        delete s;
    });
    deflateInit2(stream.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    auto offset = std::make_shared<std::size_t>(0);
    response.set_header("Content-Encoding", "gzip");
    response.set_chunked_content_provider(contentType, [=](std::size_t, httplib::DataSink& sink) {
        const std::size_t size = std::min(pieceBytes, total - *offset);
        std::string plain = piece(*offset, size);
        *offset += size;
        if (produced)
            *produced += size;
        const bool last = *offset >= total;
        stream->next_in = reinterpret_cast<Bytef*>(plain.data());
        stream->avail_in = uInt(plain.size());
        std::string compressed;
        char buffer[64 * 1024];
        do {
            stream->next_out = reinterpret_cast<Bytef*>(buffer);
            stream->avail_out = sizeof buffer;
            deflate(stream.get(), last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, sizeof buffer - stream->avail_out);
        } while (stream->avail_out == 0);
        if (!compressed.empty() && !sink.write(compressed.data(), compressed.size()))
            return false;
        if (last)
            sink.done();
        return true;
    });
}

// The piece of `prefix`, then `fillBytes` copies of `fill`, then `suffix`, at `offset`.
inline std::string filledPiece(const std::string& prefix, char fill, std::size_t fillBytes, const std::string& suffix,
                               std::size_t offset, std::size_t size)
{
    std::string piece;
    piece.reserve(size);
    for (std::size_t at = offset; at < offset + size;) {
        if (at < prefix.size()) {
            const std::size_t n = std::min(prefix.size() - at, offset + size - at);
            piece.append(prefix, at, n);
            at += n;
        } else if (at < prefix.size() + fillBytes) {
            const std::size_t n = std::min(prefix.size() + fillBytes - at, offset + size - at);
            piece.append(n, fill);
            at += n;
        } else {
            const std::size_t from = at - prefix.size() - fillBytes;
            const std::size_t n = std::min(suffix.size() - from, offset + size - at);
            piece.append(suffix, from, n);
            at += n;
        }
    }
    return piece;
}

}  // namespace tanvo::test
