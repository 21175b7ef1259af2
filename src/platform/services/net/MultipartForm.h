// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace scrivlet {

// A multipart/form-data body (RFC 7578), built in memory for HttpClient::send. Field names and
// file names come from servers and users, so quotes and line breaks in them are percent-escaped
// the way browsers do; they can never end a header or start a part of their own.
class MultipartForm {
public:
    MultipartForm();

    void addField(const QString& name, const QString& value);
    // A file part; it carries a file name and a content type only when they are given.
    void addFile(const QString& name, const QByteArray& data, const QString& fileName = QString(),
                 const QByteArray& contentType = QByteArray());

    // "multipart/form-data; boundary=...".
    QByteArray contentType() const;
    // The whole body, closing boundary included.
    QByteArray body() const;
    const QByteArray& boundary() const { return m_boundary; }

    // `"` as %22, CR as %0D, LF as %0A.
    static QByteArray escapeQuoted(const QString& text);

private:
    void startPart(const QByteArray& disposition, const QByteArray& contentType);

    QByteArray m_boundary;
    QByteArray m_parts;
};

} // namespace scrivlet
