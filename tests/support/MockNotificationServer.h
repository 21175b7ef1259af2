// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace scrivlet::test {

// python-dbusmock's notification daemon on the session bus (a desktop suite's private one),
// and its record of the calls it answered.
class MockNotificationServer {
public:
    static constexpr int kWaitMs = 10000;
    static inline const QString kName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

    // Starts the daemon and waits until it owns its name; answers whether it does.
    bool start()
    {
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       {"-m", "dbusmock", "--template", "notification_daemon"});
        return m_server.waitForStarted(kWaitMs) &&
               QTest::qWaitFor([] { return isRegistered(); }, kWaitMs);
    }
    void stop()
    {
        m_server.terminate();
        m_server.waitForFinished(kWaitMs);
    }

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }
    static bool isRegistered() { return bus().interface()->isServiceRegistered(kName).value(); }

    // The Notify calls the server answered, each as its arguments.
    static QList<QVariantList> notifyCalls()
    {
        const QDBusMessage reply = bus().call(
            QDBusMessage::createMethodCall(kName, kPath, kMock, QStringLiteral("GetMethodCalls"))
            << QStringLiteral("Notify"));
        QList<QVariantList> calls;
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong time = 0;
            QVariantList arguments;
            list.beginStructure();
            list >> time;
            list.beginArray();
            while (!list.atEnd()) {
                QDBusVariant value;
                list >> value;
                arguments.append(value.variant());
            }
            list.endArray();
            list.endStructure();
            calls.append(arguments);
        }
        list.endArray();
        return calls;
    }

private:
    QProcess m_server;
};

} // namespace scrivlet::test
