// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/desktop/InstanceChannel.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace scrivlet {

// The instance channel over a local socket in the user's private runtime folder, so only this
// user's programs can reach it. A socket left behind by a crashed instance is noticed (nobody
// answers on it) and replaced.
class LocalInstanceChannel final : public QObject, public InstanceChannel {
    Q_OBJECT
public:
    // A request larger than this is not one of ours and is dropped.
    static constexpr qint64 kMaxRequestBytes = 1 << 20;

    // The channel on the socket at `socketPath`; the default one lives in the private runtime
    // folder.
    explicit LocalInstanceChannel(QString socketPath = defaultSocketPath());
    ~LocalInstanceChannel() override;

    bool listen(Receiver receiver) override;
    bool handOver(const InstanceRequest& request) override;

    static QString defaultSocketPath();

private:
    void accept();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    Receiver m_receiver;
};

} // namespace scrivlet
