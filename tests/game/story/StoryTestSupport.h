#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/io/UserDefault.h"
#include "support/ChildProcess.h"
#include "support/game/GameDataHome.h"
#include "support/game/GameSeams.h"

namespace e2d_test {

/** 2024-01-01 00:00:00 UTC, the calendar day the story tests play on. */
constexpr std::int64_t kTestEpoch = 1704067200;

/** Saved data in a temporary folder and a calendar that moves only when told. */
class StoryFixture : public ::testing::Test
{
protected:
    void TearDown() override { drainPool(); }

    static void drainPool() { e2d::PoolManager::getInstance()->getCurrentPool()->clear(); }

    GameDataHome home;
    VirtualWallClock wallClock{kTestEpoch};
};

} // namespace e2d_test
