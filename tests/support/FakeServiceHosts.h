// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sharing/SharingConstants.h"

#include <QString>

#include <utility>
#include <vector>

namespace scrivlet::test {

// The settings that send every service the program talks to to a made-up host under ".test"
// (which never resolves on a real network), where a test routes it to its fakes, with `appKey`
// as the Dropbox app key.
inline std::vector<std::pair<QString, QString>> fakeServiceHostSettings(const QString& appKey)
{
    using namespace sharing::keys;
    return {{dropboxAppKey, appKey},
            {dropboxAuthorizeHost, QStringLiteral("www.dropbox.test")},
            {dropboxApiHost, QStringLiteral("api.dropbox.test")},
            {dropboxContentHost, QStringLiteral("content.dropbox.test")},
            {dropboxWebHost, QStringLiteral("www.dropbox.test")},
            {dropboxDirectHost, QStringLiteral("dl.dropbox.test")},
            {cloudAppApiHost, QStringLiteral("cloud.test")},
            {shortLinkHost, QStringLiteral("short.test")},
            {bitlyHost, QStringLiteral("bitly.test")},
            {bitlyAccessToken, QStringLiteral("0123456789abcdef0123456789abcdef01234567")},
            {orveltAuthHost, QStringLiteral("auth.orvelt.test")},
            {orveltApiHost, QStringLiteral("api.orvelt.test")},
            {orveltStartPageHost, QStringLiteral("www.orvelt.test")},
            {amazonS3Host, QStringLiteral("s3.test")}};
}

} // namespace scrivlet::test
