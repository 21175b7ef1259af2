// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/InstanceRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace scrivlet {

QByteArray InstanceRequest::encode() const
{
    const QJsonObject object{{QStringLiteral("files"), QJsonArray::fromStringList(files)},
                             {QStringLiteral("command"), command}};
    // Compact JSON such as {"files":["/a.png"],"command":""}; an empty command is still written,
    // as an empty string.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<InstanceRequest> InstanceRequest::decode(const QByteArray& bytes)
{
    // Bytes that are not JSON give a null document, which is not an object, so they are refused by
    // the next check.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue files = object.value(QStringLiteral("files"));
    const QJsonValue command = object.value(QStringLiteral("command"));
    // A missing "command" is accepted and toString makes it empty; a missing "files" is refused,
    // since undefined is not an array.
    if (!files.isArray() || !(command.isString() || command.isUndefined()))
        return std::nullopt;
    InstanceRequest request;
    for (const QJsonValue& file : files.toArray()) {
        // One non-string entry rejects the whole request instead of dropping just that entry.
        if (!file.isString())
            return std::nullopt;
        request.files.append(file.toString());
    }
    request.command = command.toString();
    return request;
}

} // namespace scrivlet
