#include "SettingsSandbox.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A safety net under every test's own sandbox: nothing in this run reaches the real
// user's settings, even a test that forgets its fixture.
struct WholeRunSandbox final : ::testing::Environment
{
    void SetUp() override { sandbox = std::make_unique<SettingsSandbox>(); }
    void TearDown() override { sandbox.reset(); }

    std::unique_ptr<SettingsSandbox> sandbox;
};

[[maybe_unused]] auto* const wholeRun = ::testing::AddGlobalTestEnvironment (new WholeRunSandbox);
} // namespace
