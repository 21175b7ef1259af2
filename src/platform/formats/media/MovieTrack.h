// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

namespace scrivlet {

// What the content model needs to know of one track (stream) of a movie.
struct MovieTrack {
    // The stream's index in the file; the first track is index 0.
    int index = -1;
    bool isVideo = false;
    // Width and height in pixels as the codec parameters state them, with no rotation or pixel
    // aspect applied; (0, 0) for tracks that have no pictures.
    QSize naturalSize{0, 0};

    bool operator==(const MovieTrack&) const = default;
};

} // namespace scrivlet
