// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace scrivlet {
class WorkerPool;
}

// What the fuzz targets share: a GUI application like the one documents are read in, a worker
// pool that keeps background jobs out of the way, and the way a target reports a broken rule.
namespace scrivlet::fuzz {

// Makes the QGuiApplication (offscreen platform) that pictures and text need, with settings and
// runtime folders of its own, so a run never reads or writes the settings of the person running
// it. Once per process; later calls do nothing.
void startApplication();

// A pool whose jobs never run: the pixelated copy of a decoded picture is no reader of outside
// input, and jobs on other threads would make runs differ from one input to the next.
WorkerPool& idlePool();

// The input as a QByteArray of its own (a deep copy, NUL-terminated like every QByteArray, so
// the address checker still sees reads past the end of the fuzzer's buffer as reads past the
// end of ours).
QByteArray bytesOf(const uint8_t* data, size_t size);

// Stops the run when `ok` is false, naming the broken rule: a reader that answers wrongly is a
// finding like a crash, and aborting makes libFuzzer keep the input.
void require(bool ok, const char* rule, const QString& detail = {});

} // namespace scrivlet::fuzz
