// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace scrivlet::test {

// A store on a file in a fresh folder; open() again is a restart.
class UserDefaultsFixture : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("defaults.plist")); }
    std::unique_ptr<UserDefaults> open() const { return std::make_unique<UserDefaults>(path()); }
    void writeFile(const QByteArray& bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray readFile(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// A value of `levels` lists, each inside the next.
inline Value nestedLists(int levels)
{
    Value v = Value::List{};
    for (int i = 1; i < levels; ++i)
        v = Value::List{v};
    return v;
}

} // namespace scrivlet::test
