// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/GifExportRun.h"

#include "model/export/VideoExporter.h"
#include "platform/base/concurrency/WorkerPool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace scrivlet {

namespace {

// Runs `job` on the main thread: now when called there, else on the main thread's next turn.
void onMainThread(std::function<void()> job)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        job();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
}

} // namespace

std::shared_ptr<GifExportRun> GifExportRun::start(const Signal<QByteArray>& gif, WorkerPool& pool,
                                                  Ended ended)
{
    std::shared_ptr<GifExportRun> run(new GifExportRun(std::move(ended)));
    const std::weak_ptr<GifExportRun> weak = run;
    // Written and read on the main thread only: every event is delivered there.
    auto made = std::make_shared<std::optional<QByteArray>>();
    gif.subscribeOn(pool).deliverOnMainThread().subscribe(
        Observer<QByteArray>{[made](const QByteArray& data) { *made = data; },
                             [weak](const Error& error) {
                                 if (auto self = weak.lock())
                                     self->finish(std::nullopt, error);
                             },
                             [weak, made] {
                                 // Completing without a GIF is the encoder's failure all the same.
                                 if (auto self = weak.lock())
                                     self->finish(*made, VideoExporter::gifFinalizeError());
                             }},
        run->m_work);
    return run;
}

GifExportRun::~GifExportRun()
{
    m_work.dispose();
}

void GifExportRun::join(const Subscriber<QByteArray>& subscriber)
{
    if (hasEnded()) {
        deliver(subscriber);
        return;
    }
    m_subscribers.push_back(subscriber);
    const std::weak_ptr<GifExportRun> weak = weak_from_this();
    const Disposable subscription = subscriber.disposable();
    // A subscriber may be disposed on any thread; the run is looked after on the main thread.
    subscription.addCleanup([weak, subscription] {
        onMainThread([weak, subscription] {
            if (auto self = weak.lock())
                self->left(subscription);
        });
    });
}

void GifExportRun::left(const Disposable& subscription)
{
    std::erase_if(m_subscribers,
                  [&](const Subscriber<QByteArray>& s) { return s.disposable() == subscription; });
    // Nobody waits for the GIF any more: stop making it.
    if (!hasEnded() && m_subscribers.empty()) {
        m_work.dispose();
        finish(std::nullopt, Error{});
    }
}

void GifExportRun::abandon(const Error& error)
{
    m_ended = nullptr;
    m_work.dispose();
    finish(std::nullopt, error);
}

void GifExportRun::finish(std::optional<QByteArray> gif, const Error& error)
{
    if (hasEnded())
        return;
    m_state = gif ? State::Succeeded : State::Failed;
    m_gif = std::move(gif);
    m_error = error;
    // The owner may drop its last hold on the run in `ended`, and subscribers may leave while
    // they hear the result.
    const auto keep = shared_from_this();
    if (Ended ended = std::move(m_ended))
        ended(m_gif ? &*m_gif : nullptr);
    const std::vector<Subscriber<QByteArray>> waiting = std::move(m_subscribers);
    m_subscribers.clear();
    for (const auto& subscriber : waiting)
        deliver(subscriber);
}

void GifExportRun::deliver(const Subscriber<QByteArray>& subscriber) const
{
    if (m_state == State::Succeeded) {
        subscriber.sendNext(*m_gif);
        subscriber.sendCompleted();
    } else {
        subscriber.sendError(m_error);
    }
}

} // namespace scrivlet
