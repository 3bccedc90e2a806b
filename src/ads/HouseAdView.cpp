/*
 * Shows a house ad built from a layout template and runs its timeline. Open creates the view and a
 * guard that swallows keys, Awake reads the timings from the template, and Update feeds frame time
 * to Tick, which reports shown, then rewarded, and closes the ad after the end card. The close
 * button and the dismiss option end it through the same Close, which reports whether the reward
 * was earned. g_current holds the view that is open.
 */
#include "ads/HouseAdView.h"

#include <cmath>

#include "platform/App.h"
#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "platform/Text.h"

namespace lx {

namespace {
HouseAdView* g_current = nullptr;

// Screens poll the keyboard in their Update; while an ad covers the game, nothing beneath may
// see a key (a letter would type, Escape would leave the screen). This sits first in the tree,
// so it runs before every screen and empties the frame's keys.
class HouseAdKeyGuard : public Component {
public:
    void Update() override { Input::ClearFrame(); }
};

// Turns an instance's name back into its template's, so its values can be looked up: "Card(Clone)"
// gives "Card". A name without the suffix is returned unchanged.
std::string TemplateOf(const Node* root) {
    std::string name = root->Name();
    const std::string suffix = "(Clone)";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}
}  // namespace

// Returns null when building fails, after destroying whatever was instantiated. The caller must
// handle null as a failed display, since the catch block runs none of the callbacks.
HouseAdView* HouseAdView::Open(const std::string& templateName, Callbacks callbacks) {
    Node* root = nullptr;
    try {
        root = Layout::Instantiate(templateName, &Scene::Root());
        root->SetAsLastSibling();
        auto* view = root->AddComponent<HouseAdView>();
        view->_callbacks = std::move(callbacks);
        Node* guard = Scene::Root().CreateChild("HouseAdKeyGuard");
        guard->SetSiblingIndex(0);
        guard->AddComponent<HouseAdKeyGuard>();
        view->_keyGuard = guard;
        return view;
    } catch (const std::exception& ex) {
        LogError() << "house ad " << templateName << " cannot be shown: " << ex.what();
        if (root) root->Destroy();
        return nullptr;
    }
}

HouseAdView* HouseAdView::Current() { return g_current; }

void HouseAdView::Awake() {
    Node* root = GetNode();
    auto values = Layout::Values(TemplateOf(root));
    _duration = values.Float("Duration");
    _endCardSeconds = values.Float("EndCardSeconds");
    _countdownFormat = values.String("CountdownFormat");
    if (App::Instance().Options().ads == "dismiss") _dismissAfter = values.Float("DismissAfterSeconds");
    _countdownText = Bind<Text>(root, "_countdownText");
    _endCard = Bind<Node>(root, "_endCard");
    _endCard->SetActive(false);
    Bind<Button>(root, "CloseAdButton")->onClick.AddListener([this] { OnClick_CloseAdButton(); });
    g_current = this;
    ShowCountdown();
}

// Covers a view destroyed without Close: a guard left behind would go on emptying the keys. After
// Close both fields are already cleared and this does nothing.
void HouseAdView::OnDestroy() {
    if (g_current == this) g_current = nullptr;
    if (_keyGuard) _keyGuard->Destroy();
    _keyGuard = nullptr;
}

void HouseAdView::Update() {
    Tick(Time::UnscaledDeltaTime());
    if (!_closed) Scene::RequestUpdateIn(0);  // a playing clip and its countdown move every frame
}

// With Duration 5 and EndCardSeconds 2, the reward comes once 5 s have been counted and the close
// once 2 s more have. The first tick only reports shown, and its dt is not counted.
void HouseAdView::Tick(float dt) {
    if (_closed) return;
    if (!_shown) {
        _shown = true;
        if (_callbacks.shown) _callbacks.shown();
        return;  // the clip starts counting from its first drawn frame
    }
    _elapsed += dt;
    // Tested before the reward, so a tick that reaches both times closes the ad unrewarded. A
    // negative _dismissAfter turns this off.
    if (_dismissAfter >= 0 && !_rewarded && _elapsed >= _dismissAfter) {
        Close();
        return;
    }
    if (!_rewarded && _elapsed >= _duration) {
        _rewarded = true;
        _endCard->SetActive(true);
        if (_callbacks.rewarded) _callbacks.rewarded();
    } else if (_rewarded) {
        _sinceReward += dt;
        if (_sinceReward >= _endCardSeconds) {
            Close();
            return;
        }
    }
    ShowCountdown();
}

void HouseAdView::ShowCountdown() {
    if (_rewarded) {
        // The end card says it now; an empty pill would only look broken.
        if (Node* pill = _countdownText->GetNode()->Parent()) pill->SetActive(false);
        return;
    }
    // Rounds up, so 4.2 s left reads 5. The small subtraction absorbs float error: 2.00005 s left
    // reads 2, where a plain ceil would give 3.
    int left = int(std::ceil(std::max(0.f, _duration - _elapsed) - 1e-4f));
    _countdownText->SetText(Replace(_countdownFormat, "{0}", std::to_string(left)));
}

void HouseAdView::OnClick_CloseAdButton() { Close(); }

void HouseAdView::Close() {
    if (_closed) return;
    // Set first, so a second Close does nothing. g_current and the guard are cleared before the
    // callback runs, so a handler that opens another ad starts with neither in its way.
    _closed = true;
    if (g_current == this) g_current = nullptr;
    if (_keyGuard) _keyGuard->Destroy();
    _keyGuard = nullptr;
    GetNode()->Destroy();
    auto closed = std::move(_callbacks.closed);
    _callbacks = {};
    if (closed) closed(_rewarded);
}

}  // namespace lx
