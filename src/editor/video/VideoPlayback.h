// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace scrivlet {

// Playback of recordings in their editors: the player the canvas makes for a video document
// (MovieCanvasPlayer) and the bar the content area puts under it (VideoControlsView).
class VideoPlayback {
public:
    // Sets both factories; every recording bound afterwards plays.
    static void install();
};

} // namespace scrivlet
