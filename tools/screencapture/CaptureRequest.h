// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

// What the capture tool was asked for: `[-W] -o -i <path>`, in that order. The application
// always passes "-o" and "-i"; "-W" starts in window mode. The path is one argument whatever
// it holds (spaces, any script), and nothing is written there when the user cancels.
struct CaptureRequest {
    enum class Mode { Area, Window };

    Mode mode = Mode::Area;
    bool withoutShadow = false;
    bool interactive = false;
    QString path;

    // The request of `arguments` (without the program name), or nullopt with the reason in
    // *error when they do not follow the form above.
    static std::optional<CaptureRequest> parse(const QStringList& arguments, QString* error);
};

} // namespace scrivlet
