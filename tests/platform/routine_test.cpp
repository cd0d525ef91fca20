// Routines: first step inside StartRoutine, waits in game time, fixed ticks, conditions,
// pausing with the object, and dying with the component.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/headless/headless_host.h"
#include "test_support.h"

using namespace platform;

namespace {

// Coroutine bodies that leave a visible trace, in steps or through a counter, so the tests can
// tell how far each has run. A test starts one with StartRoutine, moves a HeadlessHost on by
// frames or seconds, then checks the trace. Nothing advances between those host calls, which is
// why exact counts can be expected.
class Runner : public Component {
  public:
    std::vector<std::string> steps;

    Routine Timed() {
        steps.push_back("begin");
        co_await WaitForSeconds(0.5f);
        steps.push_back("after 0.5");
        co_await NextFrame();
        steps.push_back("next frame");
    }
    Routine Ticks(int n) {
        // With n at 0 the loop never suspends, and the step is recorded before StartRoutine
        // returns.
        for (int i = 0; i < n; ++i) co_await WaitForFixedUpdate();
        steps.push_back("ticks done");
    }
    Routine Until(bool* flag) {
        co_await WaitUntil([flag] { return *flag; });
        steps.push_back("condition");
    }
    // Never finishes by itself and keeps writing through counter, so the int must outlive the
    // routine; the tests end it by Destroy or StopRoutine.
    Routine Forever(int* counter) {
        for (;;) {
            ++*counter;
            co_await NextFrame();
        }
    }
};

class RoutineTest : public ::testing::Test {
  protected:
    // Built anew for each test and destroyed after the test body's locals, so the folder outlasts
    // the host.
    testing_support::TempDataFolder data;
};

TEST_F(RoutineTest, RunsToFirstWaitThenCountsGameTime) {
    HeadlessHost host(0.1f);
    auto* r = GameObject::Create("R")->AddComponent<Runner>();
    RoutineHandle h = r->StartRoutine(r->Timed());
    EXPECT_EQ(r->steps, (std::vector<std::string>{"begin"}));
    EXPECT_TRUE(r->IsRoutineRunning(h));
    // Four frames of 0.1 s make 0.4 s, just short of the 0.5 s wait; the single frame after the
    // pause completes it.
    host.RunFrames(4);
    EXPECT_EQ(r->steps.size(), 1u);
    Time::SetTimeScale(0);  // paused: game time stands still
    host.RunFrames(10);
    EXPECT_EQ(r->steps.size(), 1u);
    Time::SetTimeScale(1);
    host.RunFrames(1);
    EXPECT_EQ(r->steps.back(), "after 0.5");
    host.RunFrames(1);
    EXPECT_EQ(r->steps.back(), "next frame");
    EXPECT_FALSE(r->IsRoutineRunning(h));
}

TEST_F(RoutineTest, TwentyFixedTicksTakeFourTenthsOfASecond) {
    HeadlessHost host(1.0f / 60.0f);
    auto* r = GameObject::Create("R")->AddComponent<Runner>();
    r->StartRoutine(r->Ticks(20));
    double start = host.engine().time();
    ASSERT_TRUE(host.RunUntil([&] { return !r->steps.empty(); }, 2));
    // Twenty ticks in 0.4 s means 0.02 s each. Time is seen only at frame ends, 1/60 s apart,
    // hence the tolerance.
    EXPECT_NEAR(host.engine().time() - start, 0.4, 0.02);
}

TEST_F(RoutineTest, InactiveObjectHoldsItsRoutinesAndDestroyEndsThem) {
    HeadlessHost host;
    GameObject* o = GameObject::Create("R");
    auto* r = o->AddComponent<Runner>();
    int count = 0;
    r->StartRoutine(r->Forever(&count));
    EXPECT_EQ(count, 1);
    host.RunFrames(3);
    EXPECT_EQ(count, 4);
    o->SetActive(false);
    host.RunFrames(3);
    EXPECT_EQ(count, 4);
    o->SetActive(true);
    host.RunFrames(1);
    EXPECT_EQ(count, 5);
    GameObject::Destroy(o);  // goes at the end of the next frame, which still runs its routines
    host.RunFrames(3);
    // One more run, from 5 to 6, in the frame that destroys the object; the other two frames add
    // nothing.
    EXPECT_EQ(count, 6);
}

TEST_F(RoutineTest, ConditionsInvokesAndStopping) {
    HeadlessHost host;
    auto* r = GameObject::Create("R")->AddComponent<Runner>();
    bool flag = false;
    r->StartRoutine(r->Until(&flag));
    host.RunFrames(5);
    EXPECT_TRUE(r->steps.empty());
    flag = true;
    host.RunFrames(1);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"condition"}));

    int calls = 0;
    r->Invoke([&] { ++calls; }, 0.2f);
    // Adding 100 rather than 1 shows in the total which call survived if CancelInvoke missed one.
    r->Invoke([&] { calls += 100; }, 0.2f);
    host.RunSeconds(0.1f);
    r->CancelInvoke();
    host.RunSeconds(0.5f);
    EXPECT_EQ(calls, 0);
    r->Invoke([&] { ++calls; }, 0.2f);
    host.RunSeconds(0.3f);
    EXPECT_EQ(calls, 1);

    int forever = 0;
    RoutineHandle h = r->StartRoutine(r->Forever(&forever));
    r->StopRoutine(h);
    host.RunFrames(3);
    // The 1 comes from the run inside StartRoutine, before the stop.
    EXPECT_EQ(forever, 1);
}

}  // namespace
