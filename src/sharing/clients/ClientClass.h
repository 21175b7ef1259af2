// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <map>
#include <vector>

namespace scrivlet {

class Client;

// Stored and shown as numbers; the values never change.
enum class ServiceType : int {
    None = 0,
    Dropbox = 1,
    CloudApp = 2,
    Orvelt = 3,
};

enum class LinkType : int {
    // The service's own page for the file.
    ServicePage = 0,
    // The file itself.
    ActualImage = 1,
    // A Scrivlet share page (shortened).
    SharePage = 2,
};

// What the program knows of an upload service without signing in: its names, images and link
// types, and the way to its one client. One constant value per service.
struct ClientClass {
    ServiceType serviceType = ServiceType::None;
    QString displayName;
    // In the order the Services pane offers them.
    std::vector<LinkType> linkTypes;
    QString linkTypeKey;
    std::map<int, QString> linkTypeNames;
    QString serviceImageLeft;
    QString serviceImageCentered;
    // The one client of the service, made on first use; nullptr when this build has none.
    Client* (*sharedClient)() = nullptr;

    // "" for a link type the service does not name.
    QString displayNameForLinkType(qint64 linkType) const
    {
        for (const auto& [type, name] : linkTypeNames) {
            if (type == linkType)
                return name;
        }
        return QString();
    }
};

} // namespace scrivlet
