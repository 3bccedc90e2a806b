#pragma once
#include <functional>
#include <string>

#include "platform/Component.h"

namespace lx {

class Button;
class Node;
class Text;

// A house ad on screen, above everything: the promotional clip ("HouseAdVideo", a frame
// animation made from the game's own screens) or the static card ("HouseAdCard"). It counts
// down its duration in unscaled time with a visible countdown; reaching zero earns the reward,
// and the close button (or the end card's own timeout) closes it. In `--ads dismiss` runs the
// viewer closes it early by itself. Keys never reach the game beneath while it shows.
class HouseAdView : public Component {
public:
    struct Callbacks {
        std::function<void()> shown;      // first frame on screen
        std::function<void()> rewarded;   // watched to the end
        std::function<void(bool rewarded)> closed;  // gone; the view destroys itself after this
    };
    // Builds the template under the scene root, on top; null when it cannot be built.
    static HouseAdView* Open(const std::string& templateName, Callbacks callbacks);
    static HouseAdView* Current();  // the ad on screen, or null

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void OnClick_CloseAdButton();
    bool Rewarded() const { return _rewarded; }
    float Duration() const { return _duration; }

private:
    void Tick(float dt);
    void Close();
    void ShowCountdown();
    Callbacks _callbacks;
    Text* _countdownText = nullptr;
    Node* _endCard = nullptr;
    Node* _keyGuard = nullptr;  // swallows keys while the ad is up
    std::string _countdownFormat;
    float _duration = 5, _endCardSeconds = 1.5f, _dismissAfter = -1;
    float _elapsed = 0, _sinceReward = 0;
    bool _shown = false, _rewarded = false, _closed = false;
};

}  // namespace lx
