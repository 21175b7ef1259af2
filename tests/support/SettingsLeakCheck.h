// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"

#include <gtest/gtest.h>

#include <optional>

namespace scrivlet::test {

// Fails a test that leaves the program's stored settings other than it found them, naming the
// keys, so a test that forgot its SettingsGuard is caught where it leaks rather than in whichever
// later test happens to read the key. The stored settings are read back from their file before
// and after each test; the registered defaults are not compared (they are never written).
class SettingsLeakCheck : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;

private:
    std::optional<Value::Map> m_before;
};

} // namespace scrivlet::test
