// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace scrivlet::test {

// A short movie made with FFmpeg's own encoders, so the media tests read real files: a run of
// solid-colour frames, each colour held for framesPerColour frames.
struct TestMovieSpec {
    // The default movie is four colours of three frames each, 12 frames in all, which at 10 fps
    // lasts 1.2 seconds; the encoder is asked for a keyframe every four frames.
    std::vector<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::white};
    int framesPerColour = 3;
    int fps = 10;
    QSize size{64, 48};
    // qtrle is lossless RGB, so frames come back with their exact colours.
    const char* encoder = "qtrle";
    int keyframeInterval = 4;
    // The muxer's "movflags": "faststart" puts the movie box before the media data.
    const char* movflags = "";
    // A track of silence before the video (or alone, with no colours).
    bool audioFirst = false;
    // A movie-level title, written as an "mdta" item when movflags has use_metadata_tags.
    QString title;

    // With the defaults this is 4 × 3 frames / 10 fps = 1.2 seconds. With no colours it is 0, and
    // writeTestMovie then writes half a second of silence instead.
    double seconds() const { return double(colours.size() * framesPerColour) / fps; }
    // The colour shown at `seconds`.
    QColor colourAt(double t) const
    {
        // The tiny nudge keeps a time that lies on a frame boundary on that frame, since 0.3 × 10
        // can come out just under 3. With the defaults, t = 0.3 gives frame 3 and so colour 1
        // (green). Times before the start or past the end clamp to the first or last frame.
        const long frame =
            std::clamp(long(t * fps + 1e-9), 0L, long(colours.size() * framesPerColour) - 1);
        return colours[size_t(frame / framesPerColour)];
    }
};

namespace detail {

// Frees an output context, first closing its file if avio_open got as far as opening one, so an
// early return in writeTestMovie leaves no open file.
struct OutputCloser {
    void operator()(AVFormatContext* c) const
    {
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};

// Sends one frame, or nullptr to make the encoder drain, then passes every packet the encoder has
// ready to the muxer. An empty string means success.
inline QString writeEncoded(AVFormatContext* out, AVCodecContext* codec, AVStream* stream,
                            AVFrame* frame)
{
    if (avcodec_send_frame(codec, frame) < 0)
        return QStringLiteral("the encoder refused a frame");
    AVPacket* packet = av_packet_alloc();
    int rc = 0;
    // The encoder answers EAGAIN when it wants more input and AVERROR_EOF once it is drained. Both
    // end the loop normally; any other code is a failure.
    while ((rc = avcodec_receive_packet(codec, packet)) == 0) {
        // Packet times come out in the codec's 1/fps time base, and the muxer may have chosen
        // another time base for the stream when it wrote the header.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out, packet) < 0) {
            av_packet_free(&packet);
            return QStringLiteral("the muxer refused a packet");
        }
    }
    av_packet_free(&packet);
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? QString()
                                                      : QStringLiteral("the encoder failed");
}

// Writes `seconds` of 16-bit mono zeros at 8 kHz, in packets of 800 samples (1600 bytes each). The
// count rounds up to whole packets, so 1.2 seconds is 12 packets and 1.25 seconds is 13.
inline QString writeSilence(AVFormatContext* out, AVStream* stream, double seconds)
{
    constexpr int kSamples = 800; // a tenth of a second at 8 kHz
    for (int at = 0; at < int(seconds * 8000); at += kSamples) {
        AVPacket* packet = av_packet_alloc();
        av_new_packet(packet, kSamples * 2);
        memset(packet->data, 0, size_t(kSamples) * 2);
        // Timestamps count samples before rescaling, so the packet at sample 1600 starts 0.2
        // seconds in.
        packet->pts = packet->dts = at;
        packet->duration = kSamples;
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet, AVRational{1, 8000}, stream->time_base);
        const int rc = av_interleaved_write_frame(out, packet);
        av_packet_free(&packet);
        if (rc < 0)
            return QStringLiteral("the muxer refused audio");
    }
    return {};
}

} // namespace detail

// Broken files are tested on purpose; FFmpeg's complaints about them would only bury the test
// output.
inline void quietFfmpeg()
{
    // The log level is process-wide, so this quiets FFmpeg for every test that runs after the
    // call.
    av_log_set_level(AV_LOG_QUIET);
}

// Writes the movie to `path` (the container follows the extension). Answers an empty string, or
// what went wrong.
inline QString writeTestMovie(const QString& path, const TestMovieSpec& spec)
{
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    // The container is chosen from the file name alone, so an unknown extension fails here before
    // anything is created.
    if (avformat_alloc_output_context2(&raw, nullptr, nullptr, file.constData()) < 0)
        return QStringLiteral("no container for %1").arg(path);
    std::unique_ptr<AVFormatContext, detail::OutputCloser> out(raw);
    if (!spec.title.isEmpty())
        av_dict_set(&out->metadata, "title", spec.title.toUtf8().constData(), 0);

    AVStream* audio = nullptr;
    // The audio stream is added before the video one so that it gets the first stream index. A
    // spec with no colours gets only audio.
    if (spec.audioFirst || spec.colours.empty()) {
        audio = avformat_new_stream(out.get(), nullptr);
        audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        audio->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        audio->codecpar->sample_rate = 8000;
        audio->codecpar->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        audio->codecpar->bits_per_coded_sample = 16;
        audio->codecpar->block_align = 2;
        audio->time_base = {1, 8000};
    }

    // This stays empty when there is no video. The deleter frees whatever context was allocated,
    // on every return path.
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(
        nullptr, [](AVCodecContext* c) { avcodec_free_context(&c); });
    AVStream* video = nullptr;
    if (!spec.colours.empty()) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(spec.encoder);
        if (!encoder || !encoder->pix_fmts)
            return QStringLiteral("no %1 encoder").arg(spec.encoder);
        codec.reset(avcodec_alloc_context3(encoder));
        codec->width = spec.size.width();
        codec->height = spec.size.height();
        codec->time_base = {1, spec.fps};
        codec->framerate = {spec.fps, 1};
        // Uses the first pixel format the encoder lists; the frames are converted into it below.
        codec->pix_fmt = encoder->pix_fmts[0];
        codec->gop_size = spec.keyframeInterval;
        // Containers that keep codec setup data in their header need it delivered as the encoder's
        // extradata rather than inside the stream.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(codec.get(), encoder, nullptr) < 0)
            return QStringLiteral("the %1 encoder does not open").arg(spec.encoder);
        video = avformat_new_stream(out.get(), nullptr);
        // This copy happens only after the encoder is open, so parameters such as its extradata
        // are already filled in.
        avcodec_parameters_from_context(video->codecpar, codec.get());
        video->time_base = codec->time_base;
    }

    // The file is opened only once every stream is set up, because the muxer writes to it from the
    // header onwards.
    if (avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE) < 0)
        return QStringLiteral("cannot create %1").arg(path);
    AVDictionary* options = nullptr;
    if (*spec.movflags)
        av_dict_set(&options, "movflags", spec.movflags, 0);
    // The header step consumes the options it recognises; the dictionary is freed either way.
    const int header = avformat_write_header(out.get(), &options);
    av_dict_free(&options);
    if (header < 0)
        return QStringLiteral("the muxer refused the header");

    if (video) {
        AVFrame* frame = av_frame_alloc();
        frame->format = codec->pix_fmt;
        frame->width = spec.size.width();
        frame->height = spec.size.height();
        // One frame buffer is reused for every picture. av_frame_make_writable below gives it
        // fresh storage if the encoder still holds a reference to the previous one.
        av_frame_get_buffer(frame, 0);
        // Input and output are the same size, so this context only converts Qt's 32-bit ARGB into
        // the encoder's format. Point sampling avoids blending neighbouring pixels.
        SwsContext* scaler = sws_getContext(spec.size.width(), spec.size.height(), AV_PIX_FMT_RGB32,
                                            spec.size.width(), spec.size.height(), codec->pix_fmt,
                                            SWS_POINT, nullptr, nullptr, nullptr);
        QString failure;
        int index = 0;
        for (const QColor& colour : spec.colours) {
            QImage picture(spec.size, QImage::Format_ARGB32);
            picture.fill(colour);
            const uint8_t* planes[4] = {picture.constBits(), nullptr, nullptr, nullptr};
            const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
            // After a failure the remaining colours are still iterated but write nothing, so the
            // frame and scaler are freed on the single path below.
            for (int i = 0; i < spec.framesPerColour && failure.isEmpty(); ++i) {
                av_frame_make_writable(frame);
                sws_scale(scaler, planes, strides, 0, spec.size.height(), frame->data,
                          frame->linesize);
                // Presentation times count frames in the 1/fps time base: frame 7 at 10 fps is 0.7
                // seconds.
                frame->pts = index++;
                failure = detail::writeEncoded(out.get(), codec.get(), video, frame);
            }
        }
        if (failure.isEmpty())
            failure = detail::writeEncoded(out.get(), codec.get(), video, nullptr);
        sws_freeContext(scaler);
        av_frame_free(&frame);
        if (!failure.isEmpty())
            return failure;
    }
    if (audio) {
        // Writes at least half a second of silence, which is what an audio-only movie gets.
        if (QString failure = detail::writeSilence(out.get(), audio, std::max(spec.seconds(), 0.5));
            !failure.isEmpty())
            return failure;
    }
    // The trailer completes the file; until it is written the muxer has not finished the
    // container.
    if (av_write_trailer(out.get()) < 0)
        return QStringLiteral("the muxer could not finish");
    return {};
}

// Whether two colours differ by at most `tolerance` in every channel (lossy codecs shift them a
// little).
inline bool sameColour(QColor a, QColor b, int tolerance)
{
    // Alpha is compared too, so colours whose opacity differs fail even when their RGB matches.
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace scrivlet::test
