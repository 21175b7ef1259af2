// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/net/MultipartForm.h"

#include <QRandomGenerator>

namespace scrivlet {

MultipartForm::MultipartForm()
{
    // Random, so no file's bytes can contain it by design; the prefix keeps it readable.
    quint64 words[2];
    // Two 64-bit words in hex give up to 32 hex digits after the prefix.
    QRandomGenerator::system()->fillRange(words);
    m_boundary = "scrivlet-" + QByteArray::number(words[0], 16) + QByteArray::number(words[1], 16);
}

QByteArray MultipartForm::escapeQuoted(const QString& text)
{
    // Encoding first and then replacing bytes is sound because UTF-8 multibyte sequences never
    // contain the bytes for quote, CR or LF; a"b becomes a%22b.
    QByteArray out = text.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

void MultipartForm::startPart(const QByteArray& disposition, const QByteArray& contentType)
{
    // Each part is "--boundary", its header lines, then an empty line before the content.
    m_parts += "--" + m_boundary + "\r\nContent-Disposition: " + disposition + "\r\n";
    if (!contentType.isEmpty())
        m_parts += "Content-Type: " + escapeQuoted(QString::fromLatin1(contentType)) + "\r\n";
    m_parts += "\r\n";
}

void MultipartForm::addField(const QString& name, const QString& value)
{
    startPart("form-data; name=\"" + escapeQuoted(name) + '"', QByteArray());
    // The trailing CRLF belongs to the delimiter that comes before the next boundary.
    m_parts += value.toUtf8() + "\r\n";
}

void MultipartForm::addFile(const QString& name, const QByteArray& data, const QString& fileName,
                            const QByteArray& contentType)
{
    QByteArray disposition = "form-data; name=\"" + escapeQuoted(name) + '"';
    if (!fileName.isEmpty())
        disposition += "; filename=\"" + escapeQuoted(fileName) + '"';
    startPart(disposition, contentType);
    m_parts += data + "\r\n";
}

QByteArray MultipartForm::contentType() const
{
    return "multipart/form-data; boundary=" + m_boundary;
}

QByteArray MultipartForm::body() const
{
    // With no parts added the body is just the closing line "--boundary--".
    return m_parts + "--" + m_boundary + "--\r\n";
}

} // namespace scrivlet
