// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/MoviePlayer.h"

#include "platform/base/core/Log.h"
#include "platform/formats/media/MovieDecoderThread.h"
#include "platform/formats/media/MovieModule.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

const QString kCategory = QStringLiteral("scrivlet.media");

// How often a playing movie looks for the frame to show: about one screen refresh.
constexpr Clock::Duration kTickInterval{16};

// Non-finite values become 0, so a NaN or infinite rate counts as paused and a duration the file
// cannot give counts as unknown.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

MediaResult<std::unique_ptr<MoviePlayer>> MoviePlayer::open(const QString& path)
{
    auto sequence = MovieModule::openFrameSequence(path);
    if (!sequence)
        return sequence.forward<std::unique_ptr<MoviePlayer>>();
    return MediaResult<std::unique_ptr<MoviePlayer>>::success(
        std::make_unique<MoviePlayer>(std::move(sequence.value())));
}

// A negative or non-finite duration is stored as 0, which the rest of the player reads as an
// unknown length: no clamping to an end, and the end is found by the decoder draining instead.
MoviePlayer::MoviePlayer(std::unique_ptr<MovieFrameSequence> sequence)
    : m_clock(Clock::shared()), m_duration(std::max(finiteOrZero(sequence->duration()), 0.0))
{
    // The callback runs on the decoder's thread; it only queues decoderDidProgress to this
    // object's thread, so player state is read and written on the main thread alone.
    m_decoder = std::make_unique<MovieDecoderThread>(std::move(sequence), [this] {
        QMetaObject::invokeMethod(this, &MoviePlayer::decoderDidProgress, Qt::QueuedConnection);
    });
    // The opening jump leaves m_seeking set until the decoder answers, so even if play is called
    // at once the time stands at 0 until a first frame has been reached.
    seek(0, 0, 0);
}

MoviePlayer::~MoviePlayer()
{
    // Joins the decoder first: nothing is posted to this player once it is gone.
    m_decoder.reset();
}

bool MoviePlayer::isAdvancing() const
{
    return m_rate != 0 && !m_seeking && !m_atEnd;
}

double MoviePlayer::currentTime() const
{
    if (!isAdvancing())
        return m_time;
    // Clock units over 1000 give seconds. Example: m_time 3.0, 500 units since the anchor, rate 2:
    // 3.0 + 0.5 × 2 = 4.0; results below 0 are held at 0, and results past a known length are held
    // at the length.
    const double elapsed = double((m_clock.now() - m_anchor).count()) / 1000.0;
    const double time = m_time + elapsed * m_rate;
    return m_duration > 0 ? std::clamp(time, 0.0, m_duration) : std::max(time, 0.0);
}

void MoviePlayer::reanchor()
{
    // Folds the time run so far into m_time, so a later rate applies only from now on.
    m_time = currentTime();
    m_anchor = m_clock.now();
}

std::optional<double> MoviePlayer::bufferedUntil() const
{
    return m_decoder->bufferedUntil();
}

void MoviePlayer::setRate(double rate)
{
    rate = finiteOrZero(rate);
    if (rate == m_rate)
        return;
    // Reanchoring first keeps the time already run at the old rate; done after, the stretch since
    // the last anchor would be recounted at the new one.
    reanchor();
    m_rate = rate;
    // Played again from the end, the movie reaches its end at once (and a looping owner jumps
    // back to the start).
    if (m_rate != 0)
        m_atEnd = false;
    updateTimers();
    emit rateChanged(m_rate);
    notifyTimeObservers();
    if (m_rate != 0)
        tick();
}

void MoviePlayer::seek(double seconds, double toleranceBefore, double toleranceAfter)
{
    if (!std::isfinite(seconds))
        return;
    // Example: with a 10 s movie, seek(12, -1, NaN) jumps to 10 with both tolerances 0.
    const double before = std::isfinite(toleranceBefore) ? std::max(toleranceBefore, 0.0) : 0.0;
    const double after = std::isfinite(toleranceAfter) ? std::max(toleranceAfter, 0.0) : 0.0;
    seconds = std::max(seconds, 0.0);
    if (m_duration > 0)
        seconds = std::min(seconds, m_duration);
    m_time = seconds;
    m_anchor = m_clock.now();
    m_seeking = true;
    m_atEnd = false;
    // Each jump gets a new generation; decoderDidProgress accepts only a finished jump of the
    // latest one, so answers to superseded jumps are dropped.
    m_decoder->seek(++m_generation, seconds, before, after);
}

void MoviePlayer::decoderDidProgress()
{
    if (auto jump = m_decoder->takeFinishedJump(); jump && jump->generation == m_generation) {
        m_seeking = false;
        // The time becomes that of the frame actually reached, which may differ from the target
        // within the tolerances.
        m_time = jump->frame.time;
        m_anchor = m_clock.now();
        show(jump->frame.image);
        notifyTimeObservers();
    }
    // m_failed latches, so a failure is logged and signalled once although this runs on every
    // progress report.
    if (!m_failed) {
        if (const QString failure = m_decoder->failure(); !failure.isEmpty()) {
            m_failed = true;
            Log::warning(kCategory, QStringLiteral("The movie cannot be played: %1").arg(failure));
            emit failed(failure);
        }
    }
}

void MoviePlayer::tick()
{
    if (!isAdvancing())
        return;
    const double time = currentTime();
    if (auto due = m_decoder->takeFrameDue(time))
        show(due->image);
    // With a known length the end is reached by time; with length 0, only once the decoder has no
    // more frames.
    if (m_duration > 0 ? time >= m_duration : m_decoder->isDrained())
        reachEnd(time);
}

void MoviePlayer::reachEnd(double time)
{
    m_time = time;
    m_anchor = m_clock.now();
    m_atEnd = true;
    notifyTimeObservers();
    emit didPlayToEnd();
}

void MoviePlayer::show(const QImage& frame)
{
    if (frame.isNull())
        return;
    m_frame = frame;
    emit frameChanged(m_frame);
}

MoviePlayer::ObserverId
MoviePlayer::addPeriodicTimeObserver(Clock::Duration interval,
                                     std::function<void(double seconds)> observer)
{
    TimeObserver entry;
    entry.id = m_nextObserver++;
    entry.interval = std::max(interval, Clock::Duration(1));
    entry.call = std::move(observer);
    m_observers.push_back(std::move(entry));
    updateTimers();
    return m_observers.back().id;
}

void MoviePlayer::removeTimeObserver(ObserverId id)
{
    std::erase_if(m_observers, [id](const TimeObserver& o) { return o.id == id; });
}

void MoviePlayer::updateTimers()
{
    // Pausing cancels every timer but keeps the observers; the next nonzero rate schedules them
    // again.
    if (m_rate == 0) {
        m_tick.cancel();
        for (TimeObserver& observer : m_observers)
            observer.timer.cancel();
        return;
    }
    if (!m_tick.isActive())
        m_tick = m_clock.scheduleRepeating(kTickInterval, this, [this] { tick(); });
    for (TimeObserver& observer : m_observers) {
        if (observer.timer.isActive())
            continue;
        const ObserverId id = observer.id;
        observer.timer = m_clock.scheduleRepeating(observer.interval, this, [this, id] {
            // Looked up again: an observer may remove itself or others.
            auto it = std::find_if(m_observers.begin(), m_observers.end(),
                                   [id](const TimeObserver& o) { return o.id == id; });
            if (it == m_observers.end())
                return;
            const auto call = it->call; // the observer may remove itself while it runs
            call(currentTime());
        });
    }
}

void MoviePlayer::notifyTimeObservers()
{
    // Ids are copied first because an observer may add or remove observers during its call;
    // removed ones are skipped.
    std::vector<ObserverId> ids;
    ids.reserve(m_observers.size());
    for (const TimeObserver& observer : m_observers)
        ids.push_back(observer.id);
    for (ObserverId id : ids) {
        auto it = std::find_if(m_observers.begin(), m_observers.end(),
                               [id](const TimeObserver& o) { return o.id == id; });
        if (it == m_observers.end())
            continue;
        const auto call = it->call;
        call(currentTime());
    }
}

} // namespace scrivlet
