#pragma once
// What every advertising test shares: default steering, a reachable network, a fresh data
// folder, and a record of the ad manager's three events in the order they were raised.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_manager.h"
#include "ads/ad_setup.h"
#include "platform/net/reachability.h"
#include "test_support.h"

namespace ads_testing {

class AdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAdSimulation();
        platform::Network::SetOverride(true);
        ListenToAdManager();
    }
    void TearDown() override {
        AdManager::OnVideoComplete.Unsubscribe(completeToken_);
        AdManager::OnVideoFailed.Unsubscribe(failedToken_);
        AdManager::OnGiveRewarded.Unsubscribe(rewardToken_);
        platform::Network::SetOverride(std::nullopt);
        ResetAdSimulation();
    }

    // A manager going away takes the listeners with it; a test running a second engine listens
    // again.
    void ListenToAdManager() {
        completeToken_ =
            AdManager::OnVideoComplete.Subscribe([this] { events.push_back("complete"); });
        failedToken_ = AdManager::OnVideoFailed.Subscribe([this] { events.push_back("failed"); });
        rewardToken_ = AdManager::OnGiveRewarded.Subscribe([this] { events.push_back("reward"); });
    }

    void Steer(const std::string& options) { ASSERT_EQ(ConfigureAdSimulation(options), ""); }

    testing_support::TempDataFolder data;
    std::vector<std::string> events;  // "complete", "failed", "reward"

  private:
    platform::EventToken completeToken_;
    platform::EventToken failedToken_;
    platform::EventToken rewardToken_;
};

using Lines = std::vector<std::string>;

}  // namespace ads_testing
