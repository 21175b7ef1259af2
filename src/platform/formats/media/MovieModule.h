// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MovieSource.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace scrivlet {

// The movie module: the decoder and its libraries (FFmpeg and its codecs), built as a separate
// shared object and loaded the first time a movie is read, so that starting the program does not
// pay for loading them. It is looked for beside the executable (the build tree, and a program
// run from where it was built), then in the program's folder of the installed library folder.
// Once loaded it stays loaded; until then every open tries again.
class MovieModule {
public:
    // The module's file name.
    static QString fileName();
    // Where the module is looked for, in that order.
    static QStringList candidates();

    // Opens an existing movie file through the module, loading it first if needed. A module that
    // is missing, cannot be loaded or is of another version gives a failure that says so.
    static MediaResult<std::unique_ptr<MovieSource>> open(const QString& path);
    // Opens an existing movie file to be played from front to back, in the same way.
    static MediaResult<std::unique_ptr<MovieFrameSequence>> openFrameSequence(const QString& path);
    // Starts capturing a screen area for a movie through the module, loading it first if needed.
    // Called when a recording starts, so the program never loads the module to start up. An area
    // with a screen cast is read from its PipeWire stream, else from its X11 display.
    static MediaResult<std::unique_ptr<ScreenCapture>>
    openScreenCapture(const ScreenCaptureArea& area);

    // Loads the module from this one file from now on (empty: search the candidates again). For
    // tests and benchmarks, which run from other folders than the program; a module already
    // loaded stays in memory, for the movies open through it.
    static void setLocation(const QString& file);
    // The file set by setLocation; empty while the candidates are searched.
    static QString location();

private:
    static MediaResult<const MovieModuleEntry*> entry();
};

} // namespace scrivlet
