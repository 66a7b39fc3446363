/*
 * Writes float audio through libsndfile and repairs CAF files whose recording ended without a
 * close. write brings a buffer to the file's channel layout in m_scratch and passes it to
 * writeInterleaved, which counts frames, reports the first failure and flushes about once per
 * second of audio. After close, writes return false. recoverWrittenFrames works on the raw bytes
 * of a file by its path and needs no ChannelFile object.
 */
#include "audio/ChannelFile.h"

#include "audio/AudioBuffers.h"
#include "platform/DomainError.h"

#include <sndfile.h>

#include <QFile>
#include <QtEndian>

#include <cerrno>

namespace tanvo {

namespace {

// Reads `count` bytes at `offset`; empty when the file is shorter.
QByteArray readAt(QFile& file, qint64 offset, qint64 count)
{
    if (!file.seek(offset))
        return {};
    QByteArray bytes = file.read(count);
    return bytes.size() == count ? bytes : QByteArray();
}

}  // namespace

ChannelFile::ChannelFile(const QString& path, double sampleRate, std::size_t channels)
    : m_sampleRate(sampleRate), m_channels(channels ? channels : 1)
{
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = int(m_channels);
    // Every extension other than .wav gives a CAF file, the one kind recoverWrittenFrames accepts.
    info.format = (path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) ? SF_FORMAT_WAV : SF_FORMAT_CAF)
                  | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;
    m_file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!m_file)
        throw DomainError(QStringLiteral("ChannelFile"), 1,
                          QStringLiteral("Could not create audio file %1 (%2)").arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    m_scratch.reserve(std::size_t(sampleRate) * m_channels);
}

ChannelFile::~ChannelFile()
{
    close();
}

bool ChannelFile::write(const speech::PcmBuffer& buffer)
{
    if (!m_file)
        return false;
    if (m_channels == 1)
        AudioBuffers::downmixToMono(buffer, m_scratch);
    else
        AudioBuffers::interleave(buffer, m_channels, m_scratch);
    return writeInterleaved(m_scratch.data(), buffer.frameCount());
}

bool ChannelFile::writeInterleaved(const float* samples, std::size_t frames)
{
    if (!m_file)
        return false;
    // Cleared so that an error left by an earlier call is not taken for this write's; a short
    // write that sets no errno is reported as EIO.
    errno = 0;
    sf_count_t written = sf_writef_float(m_file, samples, sf_count_t(frames));
    const int error = errno;
    if (written != sf_count_t(frames) && m_firstWriteError == 0) {
        m_firstWriteError = error != 0 ? error : EIO;
        if (m_onWriteFailure)
            m_onWriteFailure(m_firstWriteError);
    }
    // A short write still counts the frames that reached the file.
    if (written > 0) {
        m_framesWritten += std::size_t(written);
        m_framesSinceFlush += std::size_t(written);
    }
    // At 48000 Hz with buffers of 1024 frames, the 47th buffer brings the count to 48128 and
    // causes a flush.
    if (m_framesSinceFlush >= std::size_t(m_sampleRate))
        flush();
    return written == sf_count_t(frames);
}

void ChannelFile::flush()
{
    if (!m_file)
        return;
    // The header is updated before the sync, so that the sync covers the new frame count as well
    // as the samples.
    sf_command(m_file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    sf_write_sync(m_file);
    m_framesSinceFlush = 0;
}

void ChannelFile::close()
{
    if (!m_file)
        return;
    sf_close(m_file);
    // Marks the file as closed, so a repeated close, as from the destructor, does nothing.
    m_file = nullptr;
}

std::optional<std::size_t> ChannelFile::recoverWrittenFrames(const QString& path)
{
    // A CAF file is "caff", its version and flags, then chunks of a four-letter type and a
    // big-endian 64-bit size. The samples' "desc" chunk comes first; the "data" chunk (a 32-bit
    // edit count, then the frames) comes last, as it is written here: nothing follows it.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return std::nullopt;
    const qint64 fileSize = file.size();
    const QByteArray head = readAt(file, 0, 8);
    if (head.isEmpty() || !head.startsWith("caff"))
        return std::nullopt;
    qint64 bytesPerFrame = 0;
    qint64 sizeField = -1;
    qint64 dataStart = -1;
    // Chunks start after the 8-byte file header. Each has a 12-byte header, and its size counts
    // only the bytes after that.
    for (qint64 at = 8; at + 12 <= fileSize;) {
        const QByteArray chunk = readAt(file, at, 12);
        if (chunk.isEmpty())
            return std::nullopt;
        const qint64 size = qFromBigEndian<qint64>(chunk.constData() + 4);
        if (chunk.startsWith("desc")) {
            const QByteArray desc = readAt(file, at + 12, 32);
            if (desc.isEmpty() || desc.mid(8, 4) != "lpcm")
                return std::nullopt;
            const quint32 bytesPerPacket = qFromBigEndian<quint32>(desc.constData() + 16);
            const quint32 framesPerPacket = qFromBigEndian<quint32>(desc.constData() + 20);
            // With one frame per packet, the bytes per packet are also the bytes per frame.
            if (framesPerPacket != 1)
                return std::nullopt;
            bytesPerFrame = bytesPerPacket;
        } else if (chunk.startsWith("data")) {
            sizeField = at + 4;
            dataStart = at + 12 + 4;
            // Leaves before the size check below, since the stored size of the data chunk may be
            // out of date; the file's length decides instead.
            break;
        }
        // A chunk reaching past the end leaves no room for the data chunk after it.
        if (size < 0 || size > fileSize - at - 12)
            return std::nullopt;
        at += 12 + size;
    }
    if (bytesPerFrame <= 0 || dataStart < 0 || dataStart > fileSize)
        return std::nullopt;
    // With dataStart 4112, 8 bytes per frame and a file of 12316 bytes, 8204 bytes give 1025 whole
    // frames. dataEnd is then 12312 and the last 4 bytes are cut off.
    const qint64 frames = (fileSize - dataStart) / bytesPerFrame;
    const qint64 dataEnd = dataStart + frames * bytesPerFrame;
    QByteArray count(8, '\0');
    // The chunk's size includes the 4-byte edit count before the samples: 8204 for 1025 frames of
    // 8 bytes.
    qToBigEndian<qint64>(4 + frames * bytesPerFrame, count.data());
    // A count that is already right is not written again, so repeating the recovery changes
    // nothing.
    if (readAt(file, sizeField, 8) != count && (!file.seek(sizeField) || file.write(count) != count.size()))
        return std::nullopt;
    // What lies past the last whole frame is a frame the write did not finish.
    if (fileSize > dataEnd && !file.resize(dataEnd))
        return std::nullopt;
    if (!file.flush())
        return std::nullopt;
    return std::size_t(frames);
}

}  // namespace tanvo
