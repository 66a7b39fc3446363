/*
 * Decodes the audio stream of one file, keeps the samples inside a time window and encodes them
 * again into an M4A file. Samples travel from the demuxer to the decoder, through the resampler
 * into a FIFO, and from there in encoder-sized frames to the encoder and muxer. The FIFO is needed
 * because decoded frames, clipped to the window, seldom have the length the encoder takes. Each
 * step returns an error text, or nullopt on success, and the first error ends the run. The FFmpeg
 * objects sit in owning pointers, so an early return releases them too.
 */
#include "integrations/AudioClipEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tanvo::AudioClipEncoder {

namespace {

struct InputDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// Freeing an output context doesn't close the file it writes to, so the deleter closes that first.
// `pb` is still null when the run failed before the file was opened.
struct OutputDeleter {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct SwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

QString errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// Holds the state of a single export. The sample count and the stream pointers are never reset, so
// an object serves one `run` only.
class Excerpt {
public:
    std::optional<QString> run(const QString& inputPath, const QString& outputPath, double start, double end);

private:
    std::optional<QString> openInput(const QString& path);
    std::optional<QString> openOutput(const QString& path);
    std::optional<QString> encodeFromFifo(bool flush);
    std::optional<QString> writePackets();

    std::unique_ptr<AVFormatContext, InputDeleter> m_input;
    std::unique_ptr<AVFormatContext, OutputDeleter> m_output;
    std::unique_ptr<AVCodecContext, CodecDeleter> m_decoder;
    std::unique_ptr<AVCodecContext, CodecDeleter> m_encoder;
    std::unique_ptr<SwrContext, SwrDeleter> m_resampler;
    std::unique_ptr<AVAudioFifo, FifoDeleter> m_fifo;
    // Both stream pointers are borrowed: the format contexts own the streams and free them.
    AVStream* m_inputStream = nullptr;
    AVStream* m_outputStream = nullptr;
    // Samples handed to the encoder so far, per channel; also the time stamp of the next frame.
    int64_t m_samplesWritten = 0;
};

std::optional<QString> Excerpt::openInput(const QString& path)
{
    AVFormatContext* raw = nullptr;
    if (const int rc = avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr); rc < 0)
        return QStringLiteral("cannot open the recording: ") + errorText(rc);
    // Ownership is taken only after a successful open, since a failed one leaves no context to
    // close.
    m_input.reset(raw);
    if (const int rc = avformat_find_stream_info(raw, nullptr); rc < 0)
        return QStringLiteral("cannot read the recording: ") + errorText(rc);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return QStringLiteral("the recording has no audio stream");
    m_inputStream = raw->streams[index];
    m_decoder.reset(avcodec_alloc_context3(codec));
    if (!m_decoder)
        return QStringLiteral("out of memory");
    avcodec_parameters_to_context(m_decoder.get(), m_inputStream->codecpar);
    m_decoder->pkt_timebase = m_inputStream->time_base;
    if (const int rc = avcodec_open2(m_decoder.get(), codec, nullptr); rc < 0)
        return QStringLiteral("cannot decode the recording: ") + errorText(rc);
    // Some inputs give a channel count without saying which speakers the channels are. The
    // resampler needs a real layout, so the usual one for that count is assumed, such as stereo
    // for 2.
    if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&m_decoder->ch_layout, m_decoder->ch_layout.nb_channels);
    return std::nullopt;
}

// Needs the decoder that `openInput` sets up, because the output's channels and rate follow from
// it.
std::optional<QString> Excerpt::openOutput(const QString& path)
{
    AVFormatContext* raw = nullptr;
    if (const int rc = avformat_alloc_output_context2(&raw, nullptr, "ipod", path.toUtf8().constData()); rc < 0 || !raw)
        return QStringLiteral("cannot create the excerpt: ") + errorText(rc);
    m_output.reset(raw);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return QStringLiteral("no AAC encoder");
    m_outputStream = avformat_new_stream(raw, nullptr);
    m_encoder.reset(avcodec_alloc_context3(codec));
    if (!m_outputStream || !m_encoder)
        return QStringLiteral("out of memory");
    // Input with more than two channels is mixed down to stereo by the resampler.
    const int channels = std::clamp(m_decoder->ch_layout.nb_channels, 1, 2);
    av_channel_layout_default(&m_encoder->ch_layout, channels);
    const int rate = m_decoder->sample_rate;
    // A 48000 Hz recording keeps its rate, while one at 192000 Hz is outside the range and becomes
    // 44100 Hz.
    m_encoder->sample_rate = (rate >= 8000 && rate <= 96000) ? rate : 44100;
    m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_encoder->bit_rate = 64000 * channels;
    m_encoder->time_base = AVRational{1, m_encoder->sample_rate};
    // MP4-family containers keep the codec's setup data in the file header instead of in the
    // packets. The flag must be set before the encoder is opened, and the parameters are copied to
    // the stream afterwards so that they include that data.
    if (raw->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int rc = avcodec_open2(m_encoder.get(), codec, nullptr); rc < 0)
        return QStringLiteral("cannot encode AAC: ") + errorText(rc);
    avcodec_parameters_from_context(m_outputStream->codecpar, m_encoder.get());
    m_outputStream->time_base = m_encoder->time_base;
    if (const int rc = avio_open(&raw->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE); rc < 0)
        return QStringLiteral("cannot write the excerpt: ") + errorText(rc);
    if (const int rc = avformat_write_header(raw, nullptr); rc < 0)
        return QStringLiteral("cannot write the excerpt: ") + errorText(rc);

    SwrContext* resampler = nullptr;
    if (swr_alloc_set_opts2(&resampler, &m_encoder->ch_layout, m_encoder->sample_fmt, m_encoder->sample_rate,
                            &m_decoder->ch_layout, m_decoder->sample_fmt, m_decoder->sample_rate, 0, nullptr)
            < 0
        || swr_init(resampler) < 0) {
        swr_free(&resampler);
        return QStringLiteral("cannot convert the recording's samples");
    }
    m_resampler.reset(resampler);
    // The initial size of one sample doesn't matter, as the FIFO grows when more is written to it.
    m_fifo.reset(av_audio_fifo_alloc(m_encoder->sample_fmt, channels, 1));
    if (!m_fifo)
        return QStringLiteral("out of memory");
    return std::nullopt;
}

// Moves every packet the encoder has ready into the file. EAGAIN means that it wants more input
// and EOF that it is fully drained; both are normal ends here.
std::optional<QString> Excerpt::writePackets()
{
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    while (true) {
        const int rc = avcodec_receive_packet(m_encoder.get(), packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return std::nullopt;
        if (rc < 0)
            return QStringLiteral("encoding failed: ") + errorText(rc);
        // The muxer may pick another time base for the stream when it writes the header, so time
        // stamps are converted from the encoder's units.
        av_packet_rescale_ts(packet.get(), m_encoder->time_base, m_outputStream->time_base);
        packet->stream_index = m_outputStream->index;
        if (const int written = av_interleaved_write_frame(m_output.get(), packet.get()); written < 0)
            return QStringLiteral("cannot write the excerpt: ") + errorText(written);
    }
}

// Encodes whole frames and leaves the remainder in the FIFO for the next call; with `flush` the
// remainder goes out as a shorter last frame. With 2500 samples and a frame size of 1024, two
// frames are sent and 452 samples stay until the flush.
std::optional<QString> Excerpt::encodeFromFifo(bool flush)
{
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
    while (av_audio_fifo_size(m_fifo.get()) >= frameSize || (flush && av_audio_fifo_size(m_fifo.get()) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(m_fifo.get()));
        std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
        frame->nb_samples = count;
        av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = m_encoder->sample_rate;
        // The buffer is sized from the sample count, layout and format, so those must be set
        // before this call.
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return QStringLiteral("out of memory");
        av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), count);
        // Time stamps count from 0 in samples, so the excerpt starts at zero wherever its window
        // lies in the recording.
        frame->pts = m_samplesWritten;
        m_samplesWritten += count;
        if (const int rc = avcodec_send_frame(m_encoder.get(), frame.get()); rc < 0)
            return QStringLiteral("encoding failed: ") + errorText(rc);
        // Emptying the encoder after each frame keeps it ready to accept the next one.
        if (auto error = writePackets())
            return error;
    }
    return std::nullopt;
}

std::optional<QString> Excerpt::run(const QString& inputPath, const QString& outputPath, double start, double end)
{
    start = std::max(start, 0.0);
    end = std::max(end, 0.0);
    // Runs before any file is opened, so an empty window leaves the output path untouched.
    // Clamping turns -5 to 3 into 0 to 3, and -5 to -1 into an empty window. Written as a
    // negation, the test also refuses NaN.
    if (!(start < end))
        return QStringLiteral("empty window");
    if (auto error = openInput(inputPath))
        return error;
    if (auto error = openOutput(outputPath))
        return error;

    const double timeBase = av_q2d(m_inputStream->time_base);
    // Seeks to a point at or before the start, in the stream's own units: 10 s at a time base of
    // 1/48000 is 480000. The surplus before the start is cut off sample by sample in `take`.
    if (start > 0)
        av_seek_frame(m_input.get(), m_inputStream->index, int64_t(start / timeBase), AVSEEK_FLAG_BACKWARD);

    const int outRate = m_encoder->sample_rate;
    const int channels = m_encoder->ch_layout.nb_channels;
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    double decodedSeconds = 0;  // running time when frames carry no time stamp
    bool reachedEnd = false;

    // Converts one decoded frame and keeps only the samples inside the window.
    const auto take = [&](AVFrame* decoded) -> std::optional<QString> {
        const double frameStart =
            decoded->best_effort_timestamp != AV_NOPTS_VALUE ? decoded->best_effort_timestamp * timeBase : decodedSeconds;
        // Carried forward so that a following frame without a time stamp starts where this one
        // ends.
        decodedSeconds = frameStart + double(decoded->nb_samples) / m_decoder->sample_rate;
        const int capacity = swr_get_out_samples(m_resampler.get(), decoded->nb_samples);
        uint8_t** converted = nullptr;
        if (av_samples_alloc_array_and_samples(&converted, nullptr, channels, std::max(capacity, 1),
                                               m_encoder->sample_fmt, 0)
            < 0)
            return QStringLiteral("out of memory");
        const int produced = swr_convert(m_resampler.get(), converted, capacity,
                                         const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
        std::optional<QString> error;
        if (produced < 0) {
            error = QStringLiteral("cannot convert the recording's samples");
        } else {
            // Window edges as sample positions within this frame. At 48000 Hz, a 1024-sample frame
            // starting at 9.99 s with a window from 10 s to 60 s gives skip 480 and stop 1024, so
            // 544 samples are kept.
            const int skip = std::clamp(int(std::llround((start - frameStart) * outRate)), 0, produced);
            const int stop = std::clamp(int(std::llround((end - frameStart) * outRate)), 0, produced);
            if (stop > skip) {
                // The encoder's format is planar float: each channel has its own plane, and
                // skipping samples moves every plane's pointer by the same amount.
                uint8_t* planes[8] = {};
                for (int c = 0; c < channels; ++c)
                    planes[c] = converted[c] + size_t(skip) * sizeof(float);
                av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(planes), stop - skip);
            }
            if (frameStart + double(decoded->nb_samples) / m_decoder->sample_rate >= end)
                reachedEnd = true;
            error = encodeFromFifo(false);
        }
        // The first pointer holds the sample block of all planes, so it is freed before the array
        // that contains it.
        av_freep(&converted[0]);
        av_freep(&converted);
        return error;
    };

    while (!reachedEnd && av_read_frame(m_input.get(), packet.get()) >= 0) {
        // A packet the decoder refuses is passed over and reading goes on with the next.
        if (packet->stream_index == m_inputStream->index && avcodec_send_packet(m_decoder.get(), packet.get()) >= 0) {
            while (!reachedEnd && avcodec_receive_frame(m_decoder.get(), frame.get()) >= 0) {
                auto error = take(frame.get());
                av_frame_unref(frame.get());
                if (error) {
                    av_packet_unref(packet.get());
                    return error;
                }
            }
        }
        av_packet_unref(packet.get());
    }
    // When the recording ends before the window does, the decoder may still hold delayed frames; a
    // null packet makes it give them up. Once the window's end was reached, later frames aren't
    // needed.
    if (!reachedEnd) {
        avcodec_send_packet(m_decoder.get(), nullptr);
        while (avcodec_receive_frame(m_decoder.get(), frame.get()) >= 0) {
            auto error = take(frame.get());
            av_frame_unref(frame.get());
            if (error)
                return error;
        }
    }
    // Happens for a window of 120 s to 130 s in a 60 s recording. The FIFO is checked too, because
    // a very short excerpt may not have filled one encoder frame yet.
    if (m_samplesWritten == 0 && av_audio_fifo_size(m_fifo.get()) == 0)
        return QStringLiteral("the window holds no audio");
    // The closing order matters: the FIFO's remainder goes to the encoder, a null frame then makes
    // the encoder release what it holds back, and the trailer comes last. The trailer completes
    // the index that players need to find the packets.
    if (auto error = encodeFromFifo(true))
        return error;
    avcodec_send_frame(m_encoder.get(), nullptr);
    if (auto error = writePackets())
        return error;
    if (const int rc = av_write_trailer(m_output.get()); rc < 0)
        return QStringLiteral("cannot finish the excerpt: ") + errorText(rc);
    return std::nullopt;
}

}  // namespace

std::optional<QString> exportExcerpt(const QString& inputPath, const QString& outputPath, double startSeconds,
                                     double endSeconds)
{
    // A fresh object per call; its destruction closes both files before the caller gets the
    // result.
    Excerpt excerpt;
    return excerpt.run(inputPath, outputPath, startSeconds, endSeconds);
}

}  // namespace tanvo::AudioClipEncoder
