// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace scrivlet::test {

// Files that are not what a reader expects: FIFOs, links to devices, files past a limit that
// take no disk.

inline void makeFifo(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

inline void makeLink(const QString& target, const QString& link)
{
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

// A file of `bytes` zeros that takes no disk space: a hole, not data.
inline void makeSparseFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(bytes));
}

// Lets a reader stuck in open() on the FIFO at `path` go on: it sees a writer come and go, so
// it reads an empty file. Does nothing while nobody has the FIFO open for reading.
inline void releaseFifoReader(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

template <typename T> struct Answer {
    T value;
    bool inTime = false;
};

// Runs `work` here and tells whether it answered within `limit`. A read stuck on a FIFO cannot
// be cancelled, so once time runs out a watchdog opens the FIFOs in `fifos` for writing until the
// work ends: the test then fails instead of hanging.
template <typename Work>
auto answerWithin(std::chrono::milliseconds limit, const QStringList& fifos, Work work)
    -> Answer<decltype(work())>
{
    std::promise<void> finished;
    std::thread watchdog([limit, fifos, done = finished.get_future()] {
        if (done.wait_for(limit) == std::future_status::ready)
            return;
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            for (const QString& fifo : fifos)
                releaseFifoReader(fifo);
    });
    const auto start = std::chrono::steady_clock::now();
    auto value = work();
    const bool inTime = std::chrono::steady_clock::now() - start <= limit;
    finished.set_value();
    watchdog.join();
    return {std::move(value), inTime};
}

} // namespace scrivlet::test
