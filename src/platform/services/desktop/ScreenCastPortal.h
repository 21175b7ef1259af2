// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QRect>
#include <QVariantMap>

#include <functional>
#include <map>
#include <vector>

namespace scrivlet {

// One monitor shared through the desktop's screen-cast portal (org.freedesktop.portal.ScreenCast)
// on Wayland, where no program may read the screen by itself. The portal shows its own dialogue,
// in which the user picks the monitor (and may refuse); the picture then comes as a PipeWire
// stream, read through the PipeWire connection the portal opens for this program.
//
// The session lasts as long as this object. Main thread only.
class ScreenCastPortal final : public QObject {
    Q_OBJECT
public:
    // A shared monitor: its PipeWire node and where it lies on the desktop, in logical pixels.
    struct Stream {
        quint32 nodeId = 0;
        QRect area;
    };
    struct Result {
        // Empty on success: why nothing is shared.
        QString error;
        std::vector<Stream> streams;
        // The PipeWire connection to read the streams through.
        QDBusUnixFileDescriptor pipeWire;
        // Given to the next start, the desktop may share the same monitor without asking again.
        QString restoreToken;
    };

    // Whether the portal on `bus` offers screen casts.
    static bool isOffered(const QDBusConnection& bus = QDBusConnection::sessionBus());

    explicit ScreenCastPortal(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~ScreenCastPortal() override;
    ScreenCastPortal(const ScreenCastPortal&) = delete;
    ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

    // Asks the desktop for one monitor, with the pointer drawn into the picture where it can be;
    // `done` runs once, on the main thread. Only one start per object.
    void start(const QString& restoreToken, std::function<void(Result)> done);

    // The pixels of a stream's buffers (`bufferPixels`) that show `selection` (desktop logical
    // pixels): the selection taken relative to the monitor, scaled by the buffer's pixels per
    // logical pixel, rounded outward and kept within the buffer.
    static QRect cropPixels(QRectF selection, const Stream& stream, QSize bufferPixels);

private slots:
    void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);

private:
    void selectSources(const QString& restoreToken);
    void startCast();
    void finish(Result result);
    // Calls `method` with a request token and runs `next` with the request's results; a call
    // the portal refuses ends the start.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                 std::function<void(uint, const QVariantMap&)> next);

    QDBusConnection m_bus;
    QDBusObjectPath m_session;
    std::function<void(Result)> m_done;
    std::map<QString, std::function<void(uint, const QVariantMap&)>> m_pending;
    quint64 m_nextToken = 0;
};

} // namespace scrivlet
