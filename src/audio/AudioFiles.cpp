#include "audio/AudioFiles.h"

#include "platform/DomainError.h"

#include <QDir>
#include <QFile>

#include <samplerate.h>
#include <sndfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

namespace tanvo {
namespace {

DomainError filesError(const QString& text)
{
    return DomainError(QStringLiteral("AudioFiles"), 1, text);
}

QString ffmpegText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

bool isSndfileType(const QString& path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".caf")) || lower.endsWith(QLatin1String(".wav"))
           || lower.endsWith(QLatin1String(".aiff")) || lower.endsWith(QLatin1String(".flac"));
}

struct SndFile {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    explicit SndFile(const QString& path)
    {
        file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
        if (!file)
            throw filesError(QStringLiteral("Could not open %1 (%2)").arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    }
    ~SndFile() { sf_close(file); }
};

struct MediaInput {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    explicit MediaInput(const QString& path)
    {
        int status = avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr);
        if (status < 0)
            throw filesError(QStringLiteral("Could not open %1 (%2)").arg(path, ffmpegText(status)));
        if ((status = avformat_find_stream_info(format, nullptr)) < 0)
            throw filesError(QStringLiteral("Could not read %1 (%2)").arg(path, ffmpegText(status)));
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder)
            throw filesError(QStringLiteral("%1 has no audio track").arg(path));
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        if ((status = avcodec_open2(codec, decoder, nullptr)) < 0)
            throw filesError(QStringLiteral("Could not decode %1 (%2)").arg(path, ffmpegText(status)));
    }
    ~MediaInput()
    {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

using Converter = std::unique_ptr<SRC_STATE, SRC_STATE* (*)(SRC_STATE*)>;

DomainError resamplingError(int status)
{
    return filesError(QStringLiteral("Could not resample audio (%1)").arg(QString::fromUtf8(src_strerror(status))));
}

Converter newConverter()
{
    int status = 0;
    Converter converter(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &status), &src_delete);
    if (!converter)
        throw resamplingError(status);
    return converter;
}

// The input frames around an output sample that the converter's filter reaches, with room to
// spare (the medium sinc reaches about 46 input frames at the lower of the two rates).
constexpr std::size_t conversionMarginFrames = 8192;

// Reads frames [from, to) of `file` mixed down to mono into `mono`. Returns the frames read,
// fewer than asked when the file ends early.
std::size_t readMonoFrames(SndFile& file, std::size_t channels, std::size_t from, std::size_t to,
                           std::vector<float>& interleaved, std::vector<float>& mono)
{
    if (sf_seek(file.file, sf_count_t(from), SEEK_SET) < 0)
        return 0;
    const std::size_t wanted = to - from;
    mono.resize(wanted);
    if (channels == 1) {
        const sf_count_t got = sf_readf_float(file.file, mono.data(), sf_count_t(wanted));
        return got > 0 ? std::size_t(got) : 0;
    }
    constexpr std::size_t blockFrames = std::size_t(1) << 14;
    interleaved.resize(std::min(wanted, blockFrames) * channels);
    const float scale = 1.0f / float(channels);
    std::size_t read = 0;
    while (read < wanted) {
        const sf_count_t got = sf_readf_float(file.file, interleaved.data(), sf_count_t(std::min(blockFrames, wanted - read)));
        if (got <= 0)
            break;
        for (std::size_t i = 0; i < std::size_t(got); ++i) {
            float sum = 0;
            for (std::size_t c = 0; c < channels; ++c)
                sum += interleaved[i * channels + c];
            mono[read + i] = sum * scale;
        }
        read += std::size_t(got);
    }
    return read;
}

// How a rate converts to another in whole numbers: every `inputFrames` input frames make exactly
// `outputSamples` output samples (48 kHz to 16 kHz: 3 and 1; 44.1 kHz to 16 kHz: 441 and 160).
struct RateSteps {
    std::size_t inputFrames = 0;
    std::size_t outputSamples = 0;
};

// Converts `frames` frames of the file at `path` at `ratio` (output rate over input rate, whose
// whole-number steps are `steps`) in pieces, on up to `threads` workers at once, into `out` (the
// room a conversion of the whole file is given). Each piece starts on a step, where an output
// sample falls on an input frame, and an output sample depends only on the input within the
// filter's reach around it: a piece converted from `conversionMarginFrames` before its start to as
// far past its end gives, once the outputs of the margins are dropped, the samples a conversion of
// the whole file gives there. With a whole factor (48 kHz to 16 kHz) they are the very same
// samples; otherwise they differ only by the rounding of the converter's position, which a whole
// conversion carries on from the file's start: by a few parts in a million at most, and, when the
// file ends exactly on a step, by the one sample at its very end that the whole conversion may
// make or not. The last piece runs to the end of the file, where the converter drains as a whole
// conversion does. Returns the
// samples made, or nullopt when the file holds fewer frames than its header says (the caller then
// reads it in order).
std::optional<std::size_t> convertInPieces(const QString& path, std::size_t frames, std::size_t channels, double ratio,
                                           RateSteps steps, unsigned threads, std::vector<float>& out)
{
    const std::size_t step = steps.inputFrames;
    const std::size_t pieceFrames = AudioFiles::conversionPieceFrames / step * step;
    const std::size_t margin = (conversionMarginFrames + step - 1) / step * step;
    const std::size_t pieces = (frames + pieceFrames - 1) / pieceFrames;
    // The output index of the input frame `frame` on a step.
    const auto outputAt = [&steps](std::size_t frame) { return frame / steps.inputFrames * steps.outputSamples; };
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> shortFile{false};
    std::size_t made = 0;
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto worker = [&] {
        try {
            SndFile file(path);
            Converter converter = newConverter();
            std::vector<float> interleaved;
            std::vector<float> mono;
            std::vector<float> converted;
            for (std::size_t k = next++; k < pieces && !stop; k = next++) {
                const std::size_t first = k * pieceFrames;
                const bool last = k + 1 == pieces;
                const std::size_t end = last ? frames : first + pieceFrames;
                const std::size_t from = first > margin ? first - margin : 0;
                const std::size_t to = last ? frames : std::min(frames, end + margin);
                if (readMonoFrames(file, channels, from, to, interleaved, mono) != to - from) {
                    shortFile = true;
                    stop = true;
                    return;
                }
                const std::size_t skipped = outputAt(first - from);
                const std::size_t wanted = last ? out.size() - outputAt(first) : outputAt(end - first);
                converted.resize(skipped + wanted);
                src_reset(converter.get());
                SRC_DATA conversion{};
                conversion.src_ratio = ratio;
                conversion.end_of_input = 1;
                const float* input = mono.data();
                long left = long(mono.size());
                std::size_t produced = 0;
                // The converter may stop before the end of the input; at the end it is drained.
                for (;;) {
                    conversion.data_in = input;
                    conversion.input_frames = left;
                    conversion.data_out = converted.data() + produced;
                    conversion.output_frames = long(converted.size() - produced);
                    if (const int status = src_process(converter.get(), &conversion); status != 0)
                        throw resamplingError(status);
                    produced += std::size_t(conversion.output_frames_gen);
                    input += conversion.input_frames_used;
                    left -= conversion.input_frames_used;
                    if (produced == converted.size() || conversion.output_frames_gen == 0)
                        break;
                }
                const std::size_t kept = produced > skipped ? produced - skipped : 0;
                if (!last && kept != wanted)
                    throw filesError(QStringLiteral("Could not resample %1").arg(path));
                std::copy_n(converted.begin() + std::ptrdiff_t(skipped), kept, out.begin() + std::ptrdiff_t(outputAt(first)));
                if (last)
                    made = outputAt(first) + kept;
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min<std::size_t>(threads, pieces);
    workers.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        workers.emplace_back(worker);
    for (auto& thread : workers)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    if (shortFile)
        return std::nullopt;
    return made;
}

// Decodes the whole audio track to mono float at `rate` (0: the track's own rate).
std::vector<float> decodeMono(const QString& path, double rate, double* trackRate)
{
    MediaInput input(path);
    int outRate = rate > 0 ? int(rate) : input.codec->sample_rate;
    if (trackRate)
        *trackRate = input.codec->sample_rate;
    SwrContext* resampler = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, outRate, &input.codec->ch_layout,
                            input.codec->sample_fmt, input.codec->sample_rate, 0, nullptr)
            < 0
        || swr_init(resampler) < 0) {
        swr_free(&resampler);
        throw filesError(QStringLiteral("Could not convert the audio of %1").arg(path));
    }
    std::vector<float> samples;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<float> chunk;
    auto drain = [&] {
        while (avcodec_receive_frame(input.codec, frame) == 0) {
            int capacity = swr_get_out_samples(resampler, frame->nb_samples);
            chunk.resize(std::size_t(std::max(capacity, 0)));
            uint8_t* out[] = {reinterpret_cast<uint8_t*>(chunk.data())};
            int made = swr_convert(resampler, out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                   frame->nb_samples);
            if (made > 0)
                samples.insert(samples.end(), chunk.begin(), chunk.begin() + made);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(input.format, packet) >= 0) {
        if (packet->stream_index == input.stream && avcodec_send_packet(input.codec, packet) == 0)
            drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(input.codec, nullptr);
    drain();
    int capacity = swr_get_out_samples(resampler, 0);
    if (capacity > 0) {
        chunk.resize(std::size_t(capacity));
        uint8_t* out[] = {reinterpret_cast<uint8_t*>(chunk.data())};
        int made = swr_convert(resampler, out, capacity, nullptr, 0);
        if (made > 0)
            samples.insert(samples.end(), chunk.begin(), chunk.begin() + made);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    return samples;
}

}  // namespace

AudioFileInfo AudioFiles::info(const QString& path)
{
    AudioFileInfo result;
    if (isSndfileType(path)) {
        SndFile file(path);
        result.sampleRate = file.info.samplerate;
        result.channels = std::size_t(file.info.channels);
        result.frames = std::size_t(std::max<sf_count_t>(file.info.frames, 0));
        return result;
    }
    double rate = 0;
    auto samples = decodeMono(path, 0, &rate);
    MediaInput input(path);
    result.sampleRate = rate;
    result.channels = std::size_t(input.codec->ch_layout.nb_channels);
    result.frames = samples.size();
    return result;
}

std::vector<float> AudioFiles::resample(const std::vector<float>& samples, double fromRate, double toRate)
{
    if (fromRate == toRate || samples.empty() || fromRate <= 0 || toRate <= 0)
        return samples;
    const double ratio = toRate / fromRate;
    std::vector<float> out(std::size_t(double(samples.size()) * ratio) + 1024);
    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = long(samples.size());
    data.data_out = out.data();
    data.output_frames = long(out.size());
    data.src_ratio = ratio;
    int status = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1);
    if (status != 0)
        throw filesError(QStringLiteral("Could not resample audio (%1)").arg(QString::fromUtf8(src_strerror(status))));
    out.resize(std::size_t(data.output_frames_gen));
    return out;
}

std::vector<float> AudioFiles::readMonoSamples(const QString& path, double sampleRate, unsigned threads)
{
    if (!isSndfileType(path))
        return decodeMono(path, sampleRate, nullptr);
    SndFile file(path);
    const std::size_t frames = std::size_t(std::max<sf_count_t>(file.info.frames, 0));
    if (frames == 0)
        return {};
    const std::size_t channels = std::size_t(std::max(file.info.channels, 1));
    const double fileRate = file.info.samplerate;
    const bool converts = fileRate != sampleRate && fileRate > 0 && sampleRate > 0;
    // A conversion between whole-number rates of a file longer than a piece is spread over the
    // workers, in pieces that start where an output sample falls on an input frame.
    if (converts && threads > 1 && frames > conversionPieceFrames && sampleRate == std::floor(sampleRate)) {
        const auto input = std::size_t(fileRate);
        const auto output = std::size_t(sampleRate);
        const std::size_t common = std::gcd(input, output);
        const RateSteps steps{input / common, output / common};
        if (steps.inputFrames <= conversionMarginFrames) {
            const double ratio = sampleRate / fileRate;
            std::vector<float> out(std::size_t(double(frames) * ratio) + 1024);
            if (const auto made = convertInPieces(path, frames, channels, ratio, steps, threads, out)) {
                out.resize(*made);
                return out;
            }
        }
    }
    // The file is read, mixed down and converted a block at a time: a recording's channel file
    // (minutes of 48 kHz stereo) read whole would be held three times over (interleaved, mono
    // and converted), tens of megabytes beside the speech decoders that wait for it. The samples
    // are those of a conversion of the whole file at once.
    constexpr std::size_t blockFrames = std::size_t(1) << 16;
    std::vector<float> interleaved(std::min(frames, blockFrames) * channels);
    std::vector<float> mono(channels > 1 && converts ? std::min(frames, blockFrames) : 0);
    std::vector<float> out;
    std::unique_ptr<SRC_STATE, SRC_STATE* (*)(SRC_STATE*)> converter(nullptr, &src_delete);
    SRC_DATA conversion{};
    std::size_t produced = 0;
    if (converts) {
        int status = 0;
        converter.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &status));
        if (!converter)
            throw filesError(QStringLiteral("Could not resample audio (%1)").arg(QString::fromUtf8(src_strerror(status))));
        conversion.src_ratio = sampleRate / fileRate;
        // As much room as a conversion of the whole file is given.
        out.resize(std::size_t(double(frames) * conversion.src_ratio) + 1024);
    } else {
        out.reserve(frames);
    }
    std::size_t read = 0;
    bool ended = false;
    while (!ended) {
        const sf_count_t wanted = sf_count_t(std::min(blockFrames, frames - read));
        const sf_count_t got = wanted > 0 ? sf_readf_float(file.file, interleaved.data(), wanted) : 0;
        if (got < 0)
            throw filesError(QStringLiteral("Could not read %1").arg(path));
        read += std::size_t(got);
        ended = got < wanted || read == frames;
        const float* block = interleaved.data();
        if (channels > 1) {
            // Mixed into `mono`, or straight onto the end of the result when nothing converts.
            float* target = converts ? mono.data() : nullptr;
            if (!converts) {
                out.resize(out.size() + std::size_t(got));
                target = out.data() + out.size() - std::size_t(got);
            }
            const float scale = 1.0f / float(channels);
            for (std::size_t i = 0; i < std::size_t(got); ++i) {
                float sum = 0;
                for (std::size_t c = 0; c < channels; ++c)
                    sum += interleaved[i * channels + c];
                target[i] = sum * scale;
            }
            block = target;
        } else if (!converts) {
            out.insert(out.end(), interleaved.begin(), interleaved.begin() + got);
        }
        if (!converts)
            continue;
        // The converter may take part of a block at a time; at the end it is drained.
        long left = long(got);
        for (;;) {
            conversion.data_in = block;
            conversion.input_frames = left;
            conversion.end_of_input = ended ? 1 : 0;
            conversion.data_out = out.data() + produced;
            conversion.output_frames = long(out.size() - produced);
            if (const int status = src_process(converter.get(), &conversion); status != 0)
                throw filesError(QStringLiteral("Could not resample audio (%1)").arg(QString::fromUtf8(src_strerror(status))));
            produced += std::size_t(conversion.output_frames_gen);
            block += conversion.input_frames_used;
            left -= conversion.input_frames_used;
            const bool full = produced == out.size();
            if (full || (left == 0 && (!ended || conversion.output_frames_gen == 0)))
                break;
        }
        if (produced == out.size())
            break;
    }
    if (converts)
        out.resize(produced);
    return out;
}

void AudioFiles::writeMonoFile(const QString& path, const std::vector<float>& samples, double sampleRate)
{
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 1;
    info.format = (path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) ? SF_FORMAT_WAV : SF_FORMAT_CAF)
                  | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        throw filesError(QStringLiteral("Could not create %1 (%2)").arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    constexpr std::size_t chunk = 16384;
    for (std::size_t start = 0; start < samples.size(); start += chunk) {
        std::size_t count = std::min(chunk, samples.size() - start);
        if (sf_writef_float(file, samples.data() + start, sf_count_t(count)) != sf_count_t(count)) {
            QString reason = QString::fromUtf8(sf_strerror(file));
            sf_close(file);
            throw filesError(QStringLiteral("Could not write %1 (%2)").arg(path, reason));
        }
    }
    if (sf_close(file) != 0)
        throw filesError(QStringLiteral("Could not finish %1").arg(path));
}

struct M4AEncoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int channels = 1;
    int filled = 0;
    int64_t pts = 0;
    bool finished = false;
    bool headerWritten = false;

    void check(int status, const char* step)
    {
        if (status < 0)
            throw DomainError(QStringLiteral("M4AEncoder"), status,
                              QStringLiteral("%1 failed (%2)").arg(QLatin1String(step), ffmpegText(status)));
    }

    void send(AVFrame* input)
    {
        check(avcodec_send_frame(codec, input), "Encoding audio");
        for (;;) {
            int status = avcodec_receive_packet(codec, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            check(status, "Encoding audio");
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(format, packet), "Writing audio");
        }
    }

    void release()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
            format = nullptr;
        }
    }
};

M4AEncoder::M4AEncoder(const QString& path, int sampleRate, int channels, int bitRate, Layout layout)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.channels = channels;
    try {
        const QByteArray file = QFile::encodeName(path);
        s.check(avformat_alloc_output_context2(&s.format, nullptr, "ipod", file.constData()), "Creating the M4A file");
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!encoder)
            s.check(AVERROR_ENCODER_NOT_FOUND, "Finding the AAC encoder");
        s.stream = avformat_new_stream(s.format, nullptr);
        s.codec = avcodec_alloc_context3(encoder);
        s.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        s.codec->sample_rate = sampleRate;
        av_channel_layout_default(&s.codec->ch_layout, channels);
        s.codec->bit_rate = bitRate;
        s.codec->time_base = AVRational{1, sampleRate};
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
            s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        s.check(avcodec_open2(s.codec, encoder, nullptr), "Opening the AAC encoder");
        s.check(avcodec_parameters_from_context(s.stream->codecpar, s.codec), "Configuring the M4A track");
        s.stream->time_base = s.codec->time_base;
        s.check(avio_open(&s.format->pb, file.constData(), AVIO_FLAG_WRITE), "Opening the M4A file");
        AVDictionary* options = nullptr;
        if (layout == Layout::Fragmented) {
            av_dict_set(&options, "movflags", "+empty_moov+default_base_moof", 0);
            av_dict_set(&options, "frag_duration", "1000000", 0);
            av_dict_set(&options, "flush_packets", "1", 0);
        }
        int status = avformat_write_header(s.format, &options);
        av_dict_free(&options);
        s.check(status, "Writing the M4A header");
        s.headerWritten = true;
        s.frame = av_frame_alloc();
        s.frame->format = AV_SAMPLE_FMT_FLTP;
        s.frame->nb_samples = s.codec->frame_size > 0 ? s.codec->frame_size : 1024;
        s.frame->sample_rate = sampleRate;
        av_channel_layout_copy(&s.frame->ch_layout, &s.codec->ch_layout);
        s.check(av_frame_get_buffer(s.frame, 0), "Allocating audio frames");
        s.packet = av_packet_alloc();
    } catch (...) {
        s.release();
        throw;
    }
}

M4AEncoder::~M4AEncoder()
{
    try {
        finish();
    } catch (...) {
    }
    m_state->release();
}

int M4AEncoder::sampleRate() const
{
    return m_state->codec ? m_state->codec->sample_rate : 0;
}

void M4AEncoder::write(const float* samples, std::size_t frames)
{
    State& s = *m_state;
    if (s.finished)
        return;
    std::size_t done = 0;
    while (done < frames) {
        if (s.filled == 0)
            s.check(av_frame_make_writable(s.frame), "Preparing audio frames");
        std::size_t now = std::min<std::size_t>(frames - done, std::size_t(s.frame->nb_samples - s.filled));
        for (int c = 0; c < s.channels; ++c) {
            float* plane = reinterpret_cast<float*>(s.frame->extended_data[c]) + s.filled;
            for (std::size_t i = 0; i < now; ++i)
                plane[i] = samples[(done + i) * std::size_t(s.channels) + std::size_t(c)];
        }
        s.filled += int(now);
        done += now;
        if (s.filled == s.frame->nb_samples) {
            s.frame->pts = s.pts;
            s.pts += s.filled;
            s.send(s.frame);
            s.filled = 0;
        }
    }
}

void M4AEncoder::finish()
{
    State& s = *m_state;
    if (s.finished || !s.headerWritten)
        return;
    s.finished = true;
    if (s.filled > 0) {
        int full = s.frame->nb_samples;
        s.frame->nb_samples = s.filled;
        s.frame->pts = s.pts;
        s.pts += s.filled;
        s.send(s.frame);
        s.frame->nb_samples = full;
        s.filled = 0;
    }
    s.send(nullptr);
    s.check(av_write_trailer(s.format), "Finishing the M4A file");
    avio_closep(&s.format->pb);
}

}  // namespace tanvo
