// The engine's object model, lifecycle hooks, scenes and routines, driven through its public API.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/event.h"
#include "platform/headless/headless_host.h"
#include "test_support.h"

using namespace platform;

namespace {

// One log shared by the recording classes below, so that the order of calls across different
// objects can be compared. The fixture empties it before each of its tests, and tests empty it
// again to look at a single step.
std::vector<std::string> g_calls;

// Logs the hooks that mark a change in an object's life under its id. The two that repeat while
// frames run are only counted, since they would swamp the expected lists. The class is not marked
// cloneable, and the Instantiate test relies on that.
class Recorder : public Component {
  public:
    explicit Recorder(std::string n) : id(std::move(n)) {}
    std::string id;
    void Awake() override { g_calls.push_back(id + ".Awake"); }
    void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
    void Start() override { g_calls.push_back(id + ".Start"); }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
    int updates = 0;
    int fixedUpdates = 0;
};

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { g_calls.clear(); }
    // A member of the fixture, so the folder is there before a test makes its host and is removed
    // only after that host is gone.
    testing_support::TempDataFolder data;
};

TEST_F(EngineTest, SceneObjectsAllWakeBeforeAnyStartsAndDieAtFrameEnd) {
    HeadlessHost host;
    Recorder* b = nullptr;
    host.engine().RegisterScene("S", [&](Scene&) {
        GameObject::Create("A")->AddComponent<Recorder>("a");
        b = GameObject::Create("B")->AddComponent<Recorder>("b");
        GameObject* hidden = GameObject::Create("C");
        hidden->AddComponent<Recorder>("c");
        // Switched off while the scene is still being laid out, before objects wake, so "c" must
        // be missing from the first calls.
        hidden->SetActive(false);
    });
    ASSERT_TRUE(host.engine().LoadSceneNow("S"));
    // Loading wakes and enables object by object in the order of creation. Start is absent because
    // it waits for a frame.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    host.RunFrames(2);
    // Four calls from loading and one Start each for "a" and "b" make six. The second frame must
    // not call Start again.
    EXPECT_EQ(g_calls.size(), 6u);
    EXPECT_EQ(g_calls[4], "a.Start");
    // Two updates in two frames: an object's first Update comes in the same frame as its Start.
    EXPECT_EQ(b->updates, 2);

    // An object laid out inactive wakes when it is first shown.
    g_calls.clear();
    // Find sees active objects only, so the hidden one needs the other lookup. The wake-up happens
    // inside SetActive, with no frame in between.
    GameObject::FindIncludingInactive("C")->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));

    g_calls.clear();
    // The object is fetched while the component is certainly alive. After the next frame both `b`
    // and `bObject` dangle.
    GameObject* bObject = b->gameObject();
    bObject->SetActive(false);
    GameObject::Destroy(bObject);
    // The object was already inactive when destroyed, so OnDisable is not called a second time,
    // and OnDestroy waits for the end of the frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.OnDisable"}));
    EXPECT_EQ(GameObject::FindIncludingInactive("B"), nullptr) << "pending objects are not found";
    host.RunFrames(1);
    EXPECT_EQ(g_calls.back(), "b.OnDestroy");
}

TEST_F(EngineTest, SceneLoadHappensAtFrameEndAndKeepsMarkedObjects) {
    HeadlessHost host;
    host.engine().RegisterScene(
        "One", [](Scene&) { GameObject::Create("FromOne")->AddComponent<Recorder>("one"); });
    host.engine().RegisterScene("Two", [](Scene&) { GameObject::Create("FromTwo"); });
    host.engine().LoadSceneNow("One");
    GameObject* kept = GameObject::Create("Kept");
    GameObject::DontDestroyOnLoad(kept);
    // The child is not marked itself. It must survive because its parent is kept.
    GameObject::Create("Child", kept);

    // Only a request: until the frame ends the operation is not done and the old scene stays
    // active, so code later in the same frame can still use its objects.
    auto op = SceneManager::LoadSceneAsync("Two");
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "One");
    host.RunFrames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Two");
    EXPECT_EQ(GameObject::Find("FromOne"), nullptr);
    EXPECT_NE(GameObject::Find("FromTwo"), nullptr);
    EXPECT_EQ(GameObject::Find("Kept/Child")->parent(), kept);

    SceneManager::ReloadActiveScene();
    host.RunFrames(1);
    // Kept, Child and one new FromTwo make three. A fourth would mean that the old FromTwo
    // outlived the reload, or that a kept object was doubled.
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Untagged").size(), 3u);
    EXPECT_FALSE(host.engine().LoadSceneNow("Missing"));
}

// Destroys another object from one of its own hooks, the way a panel takes its popup with it.
class DestroysOther : public Component {
  public:
    // The flag picks exactly one of the two hooks, so each run tests the destruction from that
    // hook alone. `other` is a borrowed pointer.
    DestroysOther(GameObject* other, bool inDisable) : other(other), inDisable(inDisable) {}
    GameObject* other;
    bool inDisable;
    void OnDisable() override {
        if (inDisable) GameObject::Destroy(other);
    }
    void OnDestroy() override {
        if (!inDisable) GameObject::Destroy(other);
    }
};

TEST_F(EngineTest, HooksOfAnUnloadingSceneMayDestroyOtherObjectsOfIt) {
    // Whichever way the scene goes, an object destroyed by a hook of another one while both
    // are being unloaded is freed once and never left in the destroy queue for the next frame.
    for (bool inDisable : {false, true})
        for (bool direct : {false, true}) {
            SCOPED_TRACE(std::string(inDisable ? "OnDisable" : "OnDestroy") +
                         (direct ? ", direct load" : ", requested load"));
            g_calls.clear();
            // A new host for each of the four combinations, so that no queue or object is carried
            // from one to the next.
            HeadlessHost host;
            host.engine().RegisterScene("One", [&](Scene&) {
                GameObject* first = GameObject::Create("First");
                GameObject* second = GameObject::Create("Second");
                // Leaf hangs below a third root, so the chain of destruction covers both a root
                // that is still to be unloaded and a child inside another tree.
                GameObject* leaf = GameObject::Create("Leaf", GameObject::Create("Third"));
                leaf->AddComponent<Recorder>("leaf");
                second->AddComponent<Recorder>("second");
                // The first root takes a later root with it, the later root a child of another.
                first->AddComponent<DestroysOther>(second, inDisable);
                second->AddComponent<DestroysOther>(leaf, inDisable);
            });
            host.engine().RegisterScene("Two", [](Scene&) { GameObject::Create("FromTwo"); });
            ASSERT_TRUE(host.engine().LoadSceneNow("One"));
            // One ordinary frame first, so that the scene is fully running when it is unloaded.
            // The log is then emptied to keep only the unloading.
            host.RunFrames(1);
            g_calls.clear();
            // A direct load unloads the scene within the call, while a requested one does so at
            // the end of the frame. The hooks must cope with both.
            if (direct)
                ASSERT_TRUE(host.engine().LoadSceneNow("Two"));
            else
                SceneManager::LoadScene("Two");
            // The second frame is there to meet a leftover entry in the destroy queue, if the
            // unloading left one.
            host.RunFrames(2);
            EXPECT_EQ(SceneManager::GetActiveScene().name, "Two");
            // Exactly once: zero would mean an object that went without its hook, two an object
            // that was destroyed twice.
            EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "second.OnDestroy"), 1);
            EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "leaf.OnDestroy"), 1);
            // Only FromTwo may remain in the engine's registry.
            EXPECT_EQ(host.engine().AllObjects().size(), 1u);
        }
}

// Rows destroyed one by one in a frame, routines owned by a list and by the rows, a hook that
// makes a new object while the others go: the bookkeeping that finds routines by handle and by
// owner, and the registry's entries of destroyed components, stay in step.
class MakesOneOnDestroy : public Component {
  public:
    // Creates an object and a component while the engine is busy removing others, so the engine's
    // lists grow in the middle of its clean-up.
    void OnDestroy() override {
        made = GameObject::Create("MadeInOnDestroy")->AddComponent<Recorder>("made");
    }
    // Static, because the component that sets it is gone by the time the test reads it. The test
    // sets it back to null so that it does not outlast its host.
    static inline Recorder* made = nullptr;
};

// Its condition never comes true, so such a routine can end only by being stopped or by losing its
// owner.
Routine WaitForever() {
    co_await WaitUntil([] { return false; });
}

TEST_F(EngineTest, RowsDestroyedOneByOneStopTheirRoutinesAndSpareTheRest) {
    HeadlessHost host;
    GameObject* list = GameObject::Create("List");
    auto* owner = list->AddComponent<Recorder>("list");
    std::vector<GameObject*> rows;
    std::vector<RoutineHandle> ofRows, ofList;
    for (int i = 0; i < 200; ++i) {
        GameObject* row = GameObject::Create("Row", list);
        auto* item = row->AddComponent<Recorder>("row");
        // Row 8 has an even index and is therefore among the rows destroyed below.
        if (i == 8) row->AddComponent<MakesOneOnDestroy>();
        // Each turn starts one routine owned by the row and one owned by the list, so the handles
        // of both owners alternate. Stopping one row's routine must not disturb its neighbours.
        ofRows.push_back(item->StartRoutine(WaitForever()));
        ofList.push_back(owner->StartRoutine(WaitForever()));
        rows.push_back(row);
    }
    host.RunFrames(1);
    // Destroys the 100 rows with even indexes. Their pointers in `rows` dangle after the next
    // frame and are not used again.
    for (int i = 0; i < 200; i += 2) GameObject::Destroy(rows[i]);
    host.RunFrames(1);
    ASSERT_NE(MakesOneOnDestroy::made, nullptr);
    const int before = MakesOneOnDestroy::made->updates;
    host.RunFrames(2);
    // Exactly one update per frame: the object made during the clean-up was registered once,
    // neither lost nor entered twice.
    EXPECT_EQ(MakesOneOnDestroy::made->updates, before + 2);
    EXPECT_EQ(list->ChildCount(), 100u);
    for (int i = 0; i < 200; ++i) {
        // Any component can ask about a handle, whoever owns the routine: the list's component
        // sees the surviving rows' routines as running.
        EXPECT_EQ(owner->IsRoutineRunning(ofRows[i]), i % 2 == 1) << i;
        EXPECT_TRUE(owner->IsRoutineRunning(ofList[i])) << i;
    }
    // Stops only what this component started, so the routine of row 1, which was spared above,
    // goes on.
    owner->StopAllRoutines();
    for (RoutineHandle handle : ofList) EXPECT_FALSE(owner->IsRoutineRunning(handle));
    EXPECT_TRUE(owner->IsRoutineRunning(ofRows[1]));
    MakesOneOnDestroy::made = nullptr;
}

TEST_F(EngineTest, FindsByNamePathAndTagAmongActiveObjects) {
    // An engine without a host is enough here, since no frame has to run.
    Engine engine;
    GameObject* timer = GameObject::Create("TimerIcon");
    GameObject* bar = GameObject::Create("Bar", timer);
    GameObject* other = GameObject::Create("Other");
    GameObject* otherBar = GameObject::Create("Bar", other);
    otherBar->SetTag("Sound");
    EXPECT_EQ(GameObject::Find("TimerIcon/Bar"), bar);
    EXPECT_EQ(GameObject::Find("Other/Bar"), otherBar);
    // Two objects have this name, and the plain name gives the one created first. A path is needed
    // to reach the other.
    EXPECT_EQ(GameObject::Find("Bar"), bar);
    EXPECT_EQ(GameObject::FindWithTag("Sound"), otherBar);
    EXPECT_EQ(timer->FindChild("Bar"), bar);
    // Switching off the parent hides the child from Find and from the tag search, although the
    // child's own flag stays on.
    other->SetActive(false);
    EXPECT_EQ(GameObject::FindWithTag("Sound"), nullptr);
    EXPECT_EQ(GameObject::Find("Other/Bar"), nullptr);
    EXPECT_EQ(GameObject::FindIncludingInactive("Other/Bar"), otherBar);
    EXPECT_FALSE(otherBar->activeInHierarchy());
    EXPECT_TRUE(otherBar->activeSelf());
}

TEST_F(EngineTest, SiblingOrderAndTransforms) {
    Engine engine;
    GameObject* grid = GameObject::Create("Grid");
    std::vector<GameObject*> tiles;
    // `tiles` keeps the order of creation, so tiles[1] is B wherever it moves in the grid.
    for (const char* n : {"A", "B", "C", "D"}) tiles.push_back(GameObject::Create(n, grid));
    auto order = [&] {
        std::string s;
        for (GameObject* c : grid->Children()) s += c->name();
        return s;
    };
    tiles[3]->SetAsFirstSibling();
    EXPECT_EQ(order(), "DABC");
    tiles[3]->SetAsLastSibling();
    // D went back to the end, giving ABCD. B is taken out and put in at index 3, which gives ACDB.
    tiles[1]->SetSiblingIndex(3);
    EXPECT_EQ(order(), "ACDB");
    // An index past the end is held to the last place, here 3 of 0 to 3.
    tiles[1]->SetSiblingIndex(99);
    EXPECT_EQ(tiles[1]->GetSiblingIndex(), 3);

    grid->transform().localPosition = {100, 50, 0};
    grid->transform().localScale = {2, 2, 1};
    tiles[0]->transform().localPosition = {10, -10, 5};
    // The parent's scale applies before its position: 100 + 2·10 = 120, 50 + 2·(-10) = 30 and 0 +
    // 1·5 = 5.
    EXPECT_EQ(tiles[0]->position(), (Vec3{120, 30, 5}));
    // Setting a world position works backwards through the parent: (0 - 100) / 2 = -50 and (0 -
    // 50) / 2 = -25.
    tiles[0]->SetPosition({0, 0, 0});
    EXPECT_EQ(tiles[0]->transform().localPosition, (Vec3{-50, -25, 0}));

    GameObject* moved = tiles[2];
    moved->SetParent(nullptr);
    EXPECT_EQ(order(), "ADB");
    EXPECT_EQ(moved->parent(), nullptr);
}

class Tile : public Component {
  public:
    // Marks the component as one that Instantiate may copy. Components without it are left out of
    // the copy.
    VELUNOR_CLONEABLE(Tile)
    GameObject* hand = nullptr;   // a child of the tile
    GameObject* board = nullptr;  // outside the tile
    // Runs for a copied component, whose pointers still lead to the original's objects. The map
    // exchanges those that were copied along and leaves others as they are, so `hand` changes and
    // `board` does not. A new pointer field must be added here, or copies would keep using the
    // original's child.
    void RemapReferences(const CloneMap& map) override {
        map.Remap(hand);
        map.Remap(board);
    }
};

TEST_F(EngineTest, InstantiateCopiesTreeAndPointsCopiesAtTheirOwnChildren) {
    Engine engine;
    GameObject* board = GameObject::Create("Board");
    GameObject* tmpl = GameObject::Create("Letter", board);
    GameObject* hand = GameObject::Create("Hand", tmpl);
    // Switched off to show that a copy also takes over the active flag of each child.
    hand->SetActive(false);
    auto* tile = tmpl->AddComponent<Tile>();
    tile->hand = hand;
    tile->board = board;
    tmpl->AddComponent<Recorder>("not copied");
    tmpl->transform().localScale = {0.5f, 0.5f, 1};

    GameObject* copy = GameObject::Instantiate(*tmpl, board);
    EXPECT_EQ(copy->parent(), board);
    // The copy is added as the last child of the board, right after its original at index 0.
    EXPECT_EQ(copy->GetSiblingIndex(), 1);
    EXPECT_EQ(copy->transform().localScale.x, 0.5f);
    auto* copiedTile = copy->GetComponent<Tile>();
    ASSERT_NE(copiedTile, nullptr);
    EXPECT_EQ(copiedTile->hand, copy->FindChild("Hand"));
    EXPECT_NE(copiedTile->hand, hand);
    EXPECT_EQ(copiedTile->board, board);
    EXPECT_FALSE(copiedTile->hand->activeSelf());
    // The recorder is not cloneable, so the copy goes without it and the rest of the tree is
    // copied all the same.
    EXPECT_EQ(copy->GetComponent<Recorder>(), nullptr);
}

TEST_F(EngineTest, ACopyMadeInsideItsOriginalCopiesOnlyWhatWasThere) {
    Engine engine;
    GameObject* board = GameObject::Create("Board");
    GameObject* tmpl = GameObject::Create("Row", board);
    std::vector<GameObject*> cells;
    for (int i = 0; i < 40; ++i)
        cells.push_back(GameObject::Create("Cell" + std::to_string(i), tmpl));
    auto* tile = tmpl->AddComponent<Tile>();
    tile->hand = cells[37];
    tile->board = board;

    // The copy becomes a child of the object being copied, so the list of children grows while the
    // copy is made. A walk that took in the new child would never come to an end.
    GameObject* copy = GameObject::Instantiate(*tmpl, tmpl);
    EXPECT_EQ(copy->parent(), tmpl);
    // The 40 cells and the copy.
    EXPECT_EQ(tmpl->ChildCount(), 41u);
    ASSERT_EQ(copy->ChildCount(), 40u) << "the copy does not copy itself";
    EXPECT_EQ(copy->Child(39)->name(), "Cell39");
    auto* copiedTile = copy->GetComponent<Tile>();
    ASSERT_NE(copiedTile, nullptr);
    // Remapped to the cell at the same place, although the template has far more children than in
    // the test before.
    EXPECT_EQ(copiedTile->hand, copy->Child(37));
    EXPECT_EQ(copiedTile->board, board);

    // Now the new parent lies deeper inside the template. The 41 direct children are the 40 cells
    // and the first copy, and the target cell gains just the one new child.
    GameObject* deeper = GameObject::Instantiate(*tmpl, cells[3]);
    EXPECT_EQ(deeper->parent(), cells[3]);
    EXPECT_EQ(deeper->ChildCount(), 41u) << "the first copy is part of the template now";
    EXPECT_EQ(cells[3]->ChildCount(), 1u);
}

// Hooks declared private (a class's default), inherited from a base, or on a copy.
class PrivateTicker : public Component {
  public:
    // The hooks below are private, as they are when a class leaves out the access word. The engine
    // has to find and call them nevertheless.
    VELUNOR_CLONEABLE(PrivateTicker)
    int updates = 0;
    int lates = 0;

  private:
    void Update() override { ++updates; }
    void LateUpdate() override { ++lates; }
};
class LateTicker : public Component {
  public:
    void LateUpdate() override { ++lates; }
    int lates = 0;
};
// Declares no hook of its own, so LateUpdate has to be found through the base class.
class InheritedTicker : public LateTicker {};
class Plain : public Component {};

TEST_F(EngineTest, EveryHookAComponentHasRunsWhereverItIsDeclared) {
    // The set of hooks is a bit mask known at compile time, so a hook that is overlooked breaks
    // the build here before any frame runs.
    static_assert(HooksOf<Plain>() == 0);
    static_assert(HooksOf<InheritedTicker>() == hooks::LATE_UPDATE);
    static_assert(HooksOf<PrivateTicker>() == (hooks::UPDATE | hooks::LATE_UPDATE));
    HeadlessHost host;
    GameObject* object = GameObject::Create("Ticker");
    auto* ticker = object->AddComponent<PrivateTicker>();
    auto* inherited = object->AddComponent<InheritedTicker>();
    object->AddComponent<Plain>();
    // Copied before the first frame, so original and copy see the same three frames.
    auto* copy = GameObject::Instantiate(*object)->GetComponent<PrivateTicker>();
    ASSERT_NE(copy, nullptr);
    host.RunFrames(3);
    EXPECT_EQ(ticker->updates, 3);
    EXPECT_EQ(ticker->lates, 3);
    EXPECT_EQ(inherited->lates, 3);
    EXPECT_EQ(copy->updates, 3);
    EXPECT_EQ(copy->lates, 3);
    // Three components on the original and one on the copy: PrivateTicker is the only one of the
    // three marked cloneable.
    EXPECT_EQ(host.engine().componentCount(), 4u);
}

TEST_F(EngineTest, FixedTicksFollowScaledTime) {
    // Each frame advances the time by 0.01 s, so 100 frames make one second. About 50 fixed ticks
    // in that time mean one for every two frames, and the tolerance of 1 allows for where the
    // first of them falls.
    HeadlessHost host(0.01f);
    auto* r = GameObject::Create("R")->AddComponent<Recorder>("r");
    host.RunFrames(1);    // Start
    host.RunFrames(100);  // one second
    EXPECT_NEAR(r->fixedUpdates, 50, 1);
    // At scale 0 frames still run, but they carry no time, so no fixed tick comes due.
    Time::SetTimeScale(0);
    int before = r->fixedUpdates;
    host.RunFrames(100);
    EXPECT_EQ(r->fixedUpdates, before);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0);
    Time::SetTimeScale(5);
    EXPECT_EQ(Time::TimeScale(), 1) << "the time scale stays within 0…1";
}

// Hears every call of the frame loop's hooks, as "name.Hook".
class Hearer : public FrameService {
  public:
    explicit Hearer(std::string n) : id(std::move(n)) {}
    std::string id;
    void OnEngineStart() override { g_calls.push_back(id + ".Start"); }
    void BeforeUpdate() override { g_calls.push_back(id + ".BeforeUpdate"); }
    void OnFrame() override { g_calls.push_back(id + ".Frame"); }
    void OnEndOfFrame() override { g_calls.push_back(id + ".EndOfFrame"); }
    // Takes the object's name during the call, so the engine must report an object while it can
    // still be read.
    void OnObjectDestroyed(GameObject* object) override {
        g_calls.push_back(id + ".Destroyed " + object->name());
    }
    void OnEngineShutdown() override { g_calls.push_back(id + ".Shutdown"); }
};

// Marks in the shared log where the components' updates fall between the hooks of the modules and
// services.
class UpdateRecorder : public Component {
  public:
    void Update() override { g_calls.push_back("Update"); }
};

TEST_F(EngineTest, ModulesSeeTheWholeLifeAndStopAfterTheServices) {
    // Declared outside the block because the engine's destructor still calls them. They have to
    // outlive it.
    Hearer first("m1"), second("m2"), service("s");
    {
        // Modules hear the start from within the constructor, in the order in which they are
        // passed.
        Engine engine({&first, &second});
        EXPECT_EQ(g_calls, (std::vector<std::string>{"m1.Start", "m2.Start"}));
        engine.AddFrameService(&service);
        GameObject::Create("Kept")->AddComponent<UpdateRecorder>();
        g_calls.clear();
        engine.Step(0.01f);
        // In each phase the modules come first and the added service last, and the component's
        // Update falls between BeforeUpdate and Frame.
        EXPECT_EQ(g_calls,
                  (std::vector<std::string>{"m1.BeforeUpdate", "m2.BeforeUpdate", "s.BeforeUpdate",
                                            "Update", "m1.Frame", "m2.Frame", "s.Frame",
                                            "m1.EndOfFrame", "m2.EndOfFrame", "s.EndOfFrame"}));
        GameObject* gone = GameObject::Create("Gone");
        // Destroying the parent takes the child along, and the child has to be reported under its
        // own name too.
        GameObject::Create("Child", gone);
        GameObject::Destroy(gone);
        g_calls.clear();
        engine.Step(0.01f);
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "m1.Destroyed Child"), 1);
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "s.Destroyed Gone"), 1);
        // Emptied just before the engine goes out of scope, so the list below holds only what its
        // destructor calls.
        g_calls.clear();
    }
    // Objects still there go while every hook still hears it; the services stop first.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"m1.Destroyed Kept", "m2.Destroyed Kept",
                                                 "s.Destroyed Kept", "s.Shutdown", "m1.Shutdown",
                                                 "m2.Shutdown"}));
}

TEST(EventTest, TokensRemoveTheirHandlerOnly) {
    Event<int> e;
    std::vector<int> got;
    auto t1 = e.Subscribe([&](int v) { got.push_back(v); });
    // Declared before the subscription, so that the handler can capture it by reference and find
    // the finished token in it when it runs.
    EventToken t2;
    t2 = e.Subscribe([&](int v) {
        got.push_back(v * 10);
        // The handler leaves the list while the event is going through it. Raising 1 gives 1 and
        // 10, and raising 2 then reaches only the first handler.
        e.Unsubscribe(t2);  // removing itself while raised
    });
    e.Raise(1);
    e.Raise(2);
    EXPECT_EQ(got, (std::vector<int>{1, 10, 2}));
    e.Unsubscribe(t1);
    // Unsubscribe also clears the token passed to it, which is why it can be given again below.
    EXPECT_FALSE(t1);
    e.Raise(3);
    // Still the three values from before: with both handlers gone, raising 3 reaches nobody.
    EXPECT_EQ(got.size(), 3u);
    e.Unsubscribe(t1);  // a cleared token is harmless
}

}  // namespace
