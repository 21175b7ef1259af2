// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <optional>

namespace scrivlet::test {

// A self-signed certificate valid for a day and its key, made with the openssl program in a
// folder of the test's: no key is kept beyond it, and nothing trusts the certificate but whoever
// the test hands it to.
struct TestCertificate {
    // The certificate, PEM, in the folder.
    QString path;
    QSslCertificate certificate;
    QSslKey key;
};

// Makes one for `commonName` and `subjectAltName` (as openssl's -addext takes it:
// "DNS:localhost,IP:127.0.0.1") in `folder`; nullopt, with the reason in `error`, when it fails.
inline std::optional<TestCertificate> makeTestCertificate(const QString& folder,
                                                          const QString& commonName,
                                                          const QString& subjectAltName,
                                                          QString* error)
{
    const QDir dir(folder);
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString certificate = dir.filePath(QStringLiteral("certificate.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   key, QStringLiteral("-out"), certificate, QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=") + commonName, QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=") + subjectAltName});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl could not make a certificate: ") +
                 QString::fromLocal8Bit(openssl.readAllStandardError());
        return std::nullopt;
    }
    QFile keyFile(key);
    QFile certificateFile(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the certificate could not be read");
        return std::nullopt;
    }
    TestCertificate made{certificate, QSslCertificate(certificateFile.readAll()),
                         QSslKey(keyFile.readAll(), QSsl::Rsa)};
    if (made.certificate.isNull() || made.key.isNull()) {
        *error = QStringLiteral("openssl made a certificate Qt cannot read");
        return std::nullopt;
    }
    return made;
}

} // namespace scrivlet::test
