#include "audio/ChannelFile.h"

#include "audio/AudioBuffers.h"
#include "platform/DomainError.h"

#include <sndfile.h>

#include <QFile>

#include <cerrno>

namespace tanvo {

ChannelFile::ChannelFile(const QString& path, double sampleRate, std::size_t channels)
    : m_sampleRate(sampleRate), m_channels(channels ? channels : 1)
{
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = int(m_channels);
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
    errno = 0;
    sf_count_t written = sf_writef_float(m_file, samples, sf_count_t(frames));
    const int error = errno;
    if (written != sf_count_t(frames) && m_firstWriteError == 0) {
        m_firstWriteError = error != 0 ? error : EIO;
        if (m_onWriteFailure)
            m_onWriteFailure(m_firstWriteError);
    }
    if (written > 0) {
        m_framesWritten += std::size_t(written);
        m_framesSinceFlush += std::size_t(written);
    }
    if (m_framesSinceFlush >= std::size_t(m_sampleRate))
        flush();
    return written == sf_count_t(frames);
}

void ChannelFile::flush()
{
    if (!m_file)
        return;
    sf_command(m_file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    sf_write_sync(m_file);
    m_framesSinceFlush = 0;
}

void ChannelFile::close()
{
    if (!m_file)
        return;
    sf_close(m_file);
    m_file = nullptr;
}

}  // namespace tanvo
