#pragma once
#include <memory>

#include "platform/Audio.h"
#include "platform/Component.h"

namespace lx {

class Node;
class Text;

// The engine's showcase screen: shown by `lexorra --demo`. Tapping runs a tween sequence on
// the picture and plays a sound; the tap count proves input reached the controller.
class DemoController : public Component {
public:
    static void Register();
    static Node* Show();  // builds the screen under the scene root
    void Awake() override;

    void OnClick_TweenButton();
    void OnClick_ShakeButton();
    int Taps() const { return _taps; }

private:
    void PlaySound(const std::string& name);
    void CountTap();
    Node* _puzzleImage = nullptr;
    Text* _tapCountText = nullptr;
    std::shared_ptr<AudioClip> _clip;
    int _taps = 0;
};

}  // namespace lx
