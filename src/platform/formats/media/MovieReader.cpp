// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/MovieReader.h"

#include "platform/formats/media/MovieModule.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace scrivlet {

MovieReader::MovieReader(QString path, std::unique_ptr<MovieSource> source)
    : m_path(std::move(path)), m_source(std::move(source))
{
}

MovieReader::~MovieReader() = default;

bool MovieReader::isDecodableSize(QSize size)
{
    return MovieSource::isDecodableSize(size);
}

MediaResult<std::unique_ptr<MovieReader>> MovieReader::open(const QString& path)
{
    using Result = MediaResult<std::unique_ptr<MovieReader>>;
    // Checked before the module is asked, so a missing file gets this message and never causes the
    // module to be loaded.
    if (!QFile::exists(path))
        return Result::failure(QStringLiteral("The movie file %1 does not exist.").arg(path));
    auto source = MovieModule::open(path);
    if (!source)
        return source.forward<std::unique_ptr<MovieReader>>();
    // The constructor is private, which rules out make_unique here.
    return Result::success(
        std::unique_ptr<MovieReader>(new MovieReader(path, std::move(source.value()))));
}

double MovieReader::duration() const
{
    return m_source->duration();
}

int MovieReader::trackCount() const
{
    return m_source->trackCount();
}

std::optional<MovieTrack> MovieReader::firstTrack() const
{
    return m_source->firstTrack();
}

std::optional<MovieTrack> MovieReader::firstVideoTrack() const
{
    return m_source->firstVideoTrack();
}

MediaResult<QImage> MovieReader::frameAt(double seconds)
{
    // This check meets MovieSource::frameAt's precondition that the time is finite.
    if (!std::isfinite(seconds))
        return MediaResult<QImage>::failure(
            QStringLiteral("The requested movie time is not a number."));
    return m_source->frameAt(seconds);
}

MediaResult<std::vector<QImage>> MovieReader::framesAt(const std::vector<double>& times)
{
    using Result = MediaResult<std::vector<QImage>>;
    // Both checks run before any frame is decoded.
    if (times.size() > size_t(kMaxSamples))
        return Result::failure(QStringLiteral("Too many movie frames were requested at once."));
    if (!std::all_of(times.begin(), times.end(), [](double t) { return std::isfinite(t); }))
        return Result::failure(QStringLiteral("A requested movie time is not a number."));
    // Decode in time order so close samples share one forward pass, then answer in the order
    // asked.
    std::vector<size_t> order(times.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Example: times {5, 1, 5} give the order {1, 0, 2}; stable_sort keeps equal times in the
    // order asked, and each frame lands at its own index.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return times[a] < times[b]; });
    std::vector<QImage> frames(times.size());
    for (size_t i : order) {
        auto frame = frameAt(times[i]);
        // The first failure ends the whole request; frames already decoded are dropped.
        if (!frame)
            return Result::failure(frame.error());
        frames[i] = frame.value();
    }
    return Result::success(std::move(frames));
}

} // namespace scrivlet
