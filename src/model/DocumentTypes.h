// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace scrivlet {

// What a document holds: a picture, or a screen recording (with its first frame as the picture).
enum class DocumentType : unsigned { Image = 0, Video = 1 };

// How a document's content arrived. Stored in the saved document as its number, so the values
// are fixed. An unclassified snapshot is never stored: it becomes an area or window snapshot.
enum class InputType : int {
    FileOpened = 0,
    AreaSnapshot = 1,
    WindowSnapshot = 2,
    Dropped = 3,
    Clipboard = 4,
    UnclassifiedSnapshot = 5,
    ScreenRecording = 6,
};

} // namespace scrivlet
