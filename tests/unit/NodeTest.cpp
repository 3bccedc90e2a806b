/*
 * Pins the order of component callbacks as nodes enter, leave and are destroyed in the scene, and
 * the layout arithmetic of anchors, pivot and transform. The lifecycle tests build a detached tree
 * whose components write to a local log, hand it to the scene root, and compare the log after each
 * step. Scene is shared global state, so those tests reset it before they build anything.
 */
#include <gtest/gtest.h>

#include "platform/Node.h"
#include "platform/Scene.h"

using namespace lx;

namespace {
struct Recorder : Component {
    // Borrowed, not owned: the log must outlive the node, because teardown still writes to it.
    std::vector<std::string>* log;
    std::string tag;
    Recorder(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
    void Awake() override { log->push_back(tag + ".Awake"); }
    void OnEnable() override { log->push_back(tag + ".OnEnable"); }
    void Start() override { log->push_back(tag + ".Start"); }
    void OnDisable() override { log->push_back(tag + ".OnDisable"); }
    void OnDestroy() override { log->push_back(tag + ".OnDestroy"); }
};
}  // namespace

TEST(Node, LifecycleFollowsActiveInHierarchy) {
    Scene::Reset();
    std::vector<std::string> log;
    auto tree = std::make_unique<Node>("Screen");
    tree->AddComponent<Recorder>(&log, "screen");
    Node* child = tree->CreateChild("Child");
    child->AddComponent<Recorder>(&log, "child");
    EXPECT_TRUE(log.empty()) << "a detached tree is not in the scene";

    Node* screen = Scene::Root().AddChild(std::move(tree));
    // Entering the scene runs Awake and then OnEnable on the parent before its child. Start is
    // absent here because it waits for the first UpdateComponents.
    EXPECT_EQ(log, (std::vector<std::string>{"screen.Awake", "screen.OnEnable", "child.Awake", "child.OnEnable"}));
    log.clear();
    screen->SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"child.OnDisable", "screen.OnDisable"}));
    log.clear();
    screen->SetActive(true);
    Scene::UpdateComponents();
    // Reactivation repeats OnEnable but not Awake.
    EXPECT_EQ(log, (std::vector<std::string>{"screen.OnEnable", "child.OnEnable", "screen.Start", "child.Start"}));
    log.clear();
    screen->Destroy();
    EXPECT_EQ(Scene::Root().ChildCount(), 1u) << "destruction is deferred";
    // The token is taken before the flush because the raw screen pointer dangles afterwards; only
    // the token can show that the node is gone.
    auto life = screen->LifeToken();
    Scene::FlushDestroyed();
    EXPECT_TRUE(life.expired());
    EXPECT_EQ(Scene::Root().Find("Screen"), nullptr);
    // Disabling goes child first, but OnDestroy goes parent first.
    EXPECT_EQ(log, (std::vector<std::string>{"child.OnDisable", "screen.OnDisable", "screen.OnDestroy", "child.OnDestroy"}));
    Scene::Reset();
}

namespace {
// Reads its child from every teardown reaction, as screen controllers do with their bound nodes.
struct ChildReader : Component {
    // Raw pointer cached in Awake; reading it in OnDestroy is valid only while the child outlives
    // its parent's callbacks.
    Node* child = nullptr;
    std::vector<std::string>* log;
    explicit ChildReader(std::vector<std::string>* l) : log(l) {}
    void Awake() override { child = GetNode()->Find("Child"); }
    void OnDisable() override { log->push_back("disable sees " + child->Name()); }
    void OnDestroy() override { log->push_back("destroy sees " + child->Name()); }
};
}  // namespace

TEST(Node, DeletingALiveTreeKeepsChildrenReachableFromTeardown) {
    Scene::Reset();
    std::vector<std::string> log;
    auto tree = std::make_unique<Node>("Screen");
    tree->CreateChild("Child");
    tree->AddComponent<ChildReader>(&log);
    Scene::Root().AddChild(std::move(tree));
    Scene::Reset();  // the whole scene goes at once, without deactivation first
    EXPECT_EQ(log, (std::vector<std::string>{"disable sees Child", "destroy sees Child"}));
}

TEST(Node, AnchorsPivotAndWorldPosition) {
    Node parent("P");
    parent.anchorMin = parent.anchorMax = {0, 0};
    parent.pivot = {0, 0};
    parent.sizeDelta = {1080, 1920};
    Node* c = parent.CreateChild("C");
    c->anchorMin = {0, 1};
    c->anchorMax = {1, 1};   // stretched along the top edge
    c->pivot = {0.5f, 1};
    c->sizeDelta = {-80, 200};
    c->anchoredPosition = {0, -40};
    // Size is the anchor span plus sizeDelta: 1080 - 80 = 1000 wide, and 0 + 200 = 200 high
    // because both anchors sit at y 1.
    EXPECT_EQ(c->Size(), (Vec2{1000, 200}));
    // The position is that of the pivot: half of 1080 is 540, and 1920 - 40 is 1880. With the
    // pivot on the top edge, the node covers y 1680 to 1880.
    EXPECT_EQ(c->WorldPosition(), (Vec2{540, 1880}));
    EXPECT_TRUE(c->ContainsWorldPoint({540, 1800}));
    EXPECT_FALSE(c->ContainsWorldPoint({540, 1600}));
    c->rotation = 90;
    c->localScale = {2, 2};
    // Scale applies first and then a counterclockwise turn about the pivot: (10, 0) becomes (20,
    // 0), then (0, 20), which lands at (540, 1900).
    Vec2 p = c->WorldMatrix().Apply({10, 0});
    EXPECT_NEAR(p.x, 540, 1e-3);
    EXPECT_NEAR(p.y, 1900, 1e-3);
}
