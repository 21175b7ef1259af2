// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestMovie.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace scrivlet::test {

// Movies whose every frame a test draws itself, so that what a frame shows says where and when it
// comes from. Lossless (QuickTime RLE), so the colours come back exactly.

// Hands `frame` (or, for null, the end) to the encoder and writes what comes out. Every packet
// lasts one frame, so the movie's length counts its last frame too, as a recorder's does.
inline QString encodeFrame(AVFormatContext* out, AVCodecContext* codec, AVStream* stream,
                           AVFrame* frame)
{
    if (avcodec_send_frame(codec, frame) < 0)
        return QStringLiteral("the encoder refused a frame");
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    int rc = 0;
    while ((rc = avcodec_receive_packet(codec, packet.get())) == 0) {
        packet->duration = 1;
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out, packet.get()) < 0)
            return QStringLiteral("the muxer refused a packet");
    }
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? QString()
                                                      : QStringLiteral("the encoder failed");
}

// Writes a lossless movie whose frame i is picture(i). Answers what went wrong, or nothing.
inline QString writeMovie(const QString& path, QSize size, int frames, int fps,
                          const std::function<QImage(int)>& picture)
{
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, nullptr, file.constData()) < 0)
        return QStringLiteral("no container");
    std::unique_ptr<AVFormatContext, detail::OutputCloser> out(raw);
    const AVCodec* encoder = avcodec_find_encoder_by_name("qtrle");
    if (!encoder)
        return QStringLiteral("no qtrle encoder");
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(
        avcodec_alloc_context3(encoder), [](AVCodecContext* c) { avcodec_free_context(&c); });
    codec->width = size.width();
    codec->height = size.height();
    codec->time_base = {1, fps};
    codec->framerate = {fps, 1};
    codec->pix_fmt = AV_PIX_FMT_RGB24;
    codec->gop_size = 5;
    if (avcodec_open2(codec.get(), encoder, nullptr) < 0)
        return QStringLiteral("the encoder does not open");
    AVStream* video = avformat_new_stream(out.get(), nullptr);
    avcodec_parameters_from_context(video->codecpar, codec.get());
    video->time_base = codec->time_base;
    if (avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(out.get(), nullptr) < 0)
        return QStringLiteral("cannot start the file");
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = size.width();
    frame->height = size.height();
    av_frame_get_buffer(frame.get(), 0);
    QString failure;
    for (int i = 0; i < frames && failure.isEmpty(); ++i) {
        av_frame_make_writable(frame.get());
        const QImage rgb = picture(i).convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < size.height(); ++y)
            memcpy(frame->data[0] + y * frame->linesize[0], rgb.constScanLine(y),
                   size_t(size.width()) * 3);
        frame->pts = i;
        failure = encodeFrame(out.get(), codec.get(), video, frame.get());
    }
    if (failure.isEmpty())
        failure = encodeFrame(out.get(), codec.get(), video, nullptr);
    if (failure.isEmpty() && av_write_trailer(out.get()) < 0)
        failure = QStringLiteral("cannot finish the file");
    return failure;
}

} // namespace scrivlet::test
