// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureRequest.h"

namespace scrivlet {

// Options are accepted only in the order -W, -o, -i, each at most once, followed by exactly one
// path. ["-W", "-i", "shot.png"] is a window capture to shot.png, while ["-i", "-W", "shot.png"]
// fails because "-W" is left over. An empty list fails as non-interactive.
std::optional<CaptureRequest> CaptureRequest::parse(const QStringList& arguments, QString* error)
{
    const auto fail = [error](const QString& text) -> std::optional<CaptureRequest> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    CaptureRequest request;
    qsizetype i = 0;
    if (i < arguments.size() && arguments[i] == QLatin1String("-W")) {
        request.mode = Mode::Window;
        ++i;
    }
    if (i < arguments.size() && arguments[i] == QLatin1String("-o")) {
        request.withoutShadow = true;
        ++i;
    }
    if (i < arguments.size() && arguments[i] == QLatin1String("-i")) {
        request.interactive = true;
        ++i;
    }
    if (!request.interactive)
        return fail(QStringLiteral("only interactive captures (-i) are supported"));
    if (i != arguments.size() - 1)
        return fail(QStringLiteral("expected exactly one output path after the options"));
    request.path = arguments[i];
    if (request.path.isEmpty())
        return fail(QStringLiteral("the output path is empty"));
    return request;
}

} // namespace scrivlet
