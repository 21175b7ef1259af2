// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/archive/ArchiveClass.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedEncodable.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace scrivlet::test {

// A coded object whose keys a test writes through a lambda.
class LambdaEncodable final : public KeyedEncodable {
public:
    LambdaEncodable(ArchiveClass cls, std::function<void(KeyedArchiver&)> encode)
        : m_class(std::move(cls)), m_encode(std::move(encode))
    {
    }
    ArchiveClass archiveClass() const override { return m_class; }
    void encode(KeyedArchiver& archiver) const override { m_encode(archiver); }

private:
    ArchiveClass m_class;
    std::function<void(KeyedArchiver&)> m_encode;
};

// Hand-written XML archives for the hostile cases: readable in the test, and the same parser
// path as a binary list once libplist has read it.
inline QString uidXml(int n)
{
    return QStringLiteral("<dict><key>CF$UID</key><integer>%1</integer></dict>").arg(n);
}

inline QString classXml(const QString& name)
{
    return QStringLiteral("<dict><key>$classname</key><string>%1</string><key>$classes</key>"
                          "<array><string>%1</string><string>NSObject</string></array></dict>")
        .arg(name);
}

// An archive whose "$objects" are "$null" followed by `objects`, and whose "$top" holds `top`
// (by default "root" referring to object 1).
inline QByteArray xmlArchive(const QString& objects, const QString& top = {},
                             const QString& header = {})
{
    const QString topXml = top.isEmpty() ? QStringLiteral("<key>root</key>") + uidXml(1) : top;
    const QString headerXml =
        header.isEmpty() ? QStringLiteral("<key>$archiver</key><string>NSKeyedArchiver</string>"
                                          "<key>$version</key><integer>100000</integer>")
                         : header;
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                           "<dict>") +
            headerXml + QStringLiteral("<key>$top</key><dict>") + topXml +
            QStringLiteral("</dict><key>$objects</key><array><string>$null</string>") + objects +
            QStringLiteral("</array></dict></plist>\n"))
        .toUtf8();
}

} // namespace scrivlet::test
