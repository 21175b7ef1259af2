// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/video/MovieCanvasPlayer.h"

#include "editor/EditorConstants.h"
#include "model/content/Video.h"
#include "platform/base/core/Log.h"
#include "platform/formats/media/MoviePlayer.h"
#include "platform/formats/media/MovieReader.h"

#include <QObject>

#include <vector>

namespace scrivlet {

std::unique_ptr<CanvasVideoPlayer>
MovieCanvasPlayer::forVideo(Video& video, std::function<void(const QImage&)> show)
{
    // A video without an asset has no file to open, so the canvas keeps its still picture.
    if (!video.asset())
        return nullptr;
    // A player of its own: the document's reader decodes on the main thread for other uses.
    auto player = MoviePlayer::open(video.asset()->path());
    // open returns either a player or an error whose text goes into the warning.
    if (!player) {
        Log::warning(editorLogs::category,
                     QStringLiteral("The recording cannot be played: %1").arg(player.error()));
        return nullptr;
    }
    return std::make_unique<MovieCanvasPlayer>(std::move(player.value()), std::move(show));
}

MovieCanvasPlayer::MovieCanvasPlayer(std::unique_ptr<MoviePlayer> player,
                                     std::function<void(const QImage&)> showFrame)
    : m_player(std::move(player))
{
    // The lambdas below capture this raw pointer; it stays valid as long as m_player holds the
    // player.
    MoviePlayer* movie = m_player.get();
    // The connections end with the player, which this object owns: nothing is called after it.
    QObject::connect(movie, &MoviePlayer::frameChanged, movie,
                     [show = showFrame](const QImage& frame) {
                         if (show)
                             show(frame);
                     });
    // Looping seeks to 0 with no tolerance before or after and leaves the rate untouched, so a
    // playing movie carries on from the start.
    QObject::connect(movie, &MoviePlayer::didPlayToEnd, movie, [movie] { movie->seek(0, 0, 0); });
    QObject::connect(movie, &MoviePlayer::rateChanged, movie,
                     [this](double rate) { rateDidChange(rate); });
    // An already decoded frame is shown at once, so the canvas has a picture before the first
    // frameChanged arrives.
    if (!movie->currentFrame().isNull() && showFrame)
        showFrame(movie->currentFrame());
}

MovieCanvasPlayer::~MovieCanvasPlayer() = default;

void MovieCanvasPlayer::togglePlayback()
{
    if (isPlaying())
        pause();
    else
        play();
}

bool MovieCanvasPlayer::isPlaying() const
{
    // Any rate other than 0 counts as playing, so togglePlayback pauses it.
    return m_player->rate() != 0;
}

void MovieCanvasPlayer::play()
{
    m_player->play();
}

void MovieCanvasPlayer::pause()
{
    m_player->pause();
}

double MovieCanvasPlayer::rate() const
{
    return m_player->rate();
}

double MovieCanvasPlayer::duration() const
{
    return m_player->duration();
}

double MovieCanvasPlayer::currentTime() const
{
    return m_player->currentTime();
}

void MovieCanvasPlayer::seek(double seconds, double toleranceBefore, double toleranceAfter)
{
    m_player->seek(seconds, toleranceBefore, toleranceAfter);
}

CanvasVideoPlayer::ObserverId
MovieCanvasPlayer::addRateObserver(std::function<void(double rate)> observer)
{
    // One counter serves both rate and time observers, starting at 1, so an id is unique across
    // both maps and removeObserver can look it up in each.
    const ObserverId id = m_nextId++;
    // A new rate observer is called at once with the current rate, before it is stored, so it
    // starts from the player's actual state.
    observer(m_player->rate());
    m_rateObservers.emplace(id, std::move(observer));
    return id;
}

CanvasVideoPlayer::ObserverId
MovieCanvasPlayer::addPeriodicTimeObserver(std::chrono::milliseconds interval,
                                           std::function<void(double seconds)> observer)
{
    const ObserverId id = m_nextId++;
    // Time observers live in the player itself; the map keeps the player's id under ours, so
    // removeObserver can hand it back.
    m_timeObservers.emplace(id, m_player->addPeriodicTimeObserver(interval, std::move(observer)));
    return id;
}

void MovieCanvasPlayer::removeObserver(ObserverId id)
{
    // An id that is in neither map changes nothing: erase of a missing key and the failed find are
    // both no-ops.
    m_rateObservers.erase(id);
    if (auto it = m_timeObservers.find(id); it != m_timeObservers.end()) {
        m_player->removeTimeObserver(it->second);
        m_timeObservers.erase(it);
    }
}

void MovieCanvasPlayer::rateDidChange(double rate)
{
    // Copied first: an observer may remove itself or others.
    std::vector<std::function<void(double)>> observers;
    // Because the copies are taken before any call, an observer removed by an earlier one in the
    // same round still gets this call.
    for (const auto& [id, observer] : m_rateObservers)
        observers.push_back(observer);
    for (const auto& observer : observers)
        observer(rate);
}

} // namespace scrivlet
