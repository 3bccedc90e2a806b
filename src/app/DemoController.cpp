/*
 * Drives the screen built from the "Demo" layout, where two buttons each count a tap, play a sound
 * and animate the same picture. Awake finds the nodes and connects the buttons, so the click
 * handlers rely on it having run. Sounds and tween settings come from the layout's values.
 */
#include "app/DemoController.h"

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Image.h"
#include "platform/Layout.h"
#include "platform/Node.h"
#include "platform/Sequence.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"

namespace lx {

void DemoController::Register() {
    ComponentRegistry::Register("DemoController", [](const nlohmann::json&) { return std::make_unique<DemoController>(); });
}

Node* DemoController::Show() { return Layout::Instantiate("Demo"); }

void DemoController::Awake() {
    Node* root = GetNode();
    _puzzleImage = Bind<Node>(root, "_puzzleImage");
    _tapCountText = Bind<Text>(root, "_tapCountText");
    Bind<Button>(root, "TweenButton")->onClick.AddListener([this] { OnClick_TweenButton(); });
    Bind<Button>(root, "ShakeButton")->onClick.AddListener([this] { OnClick_ShakeButton(); });
}

// The "Sound" child and its AudioSource are created on the first call and reused later, so each
// new sound takes over the same source.
void DemoController::PlaySound(const std::string& name) {
    Node* holder = GetNode()->Find("Sound");
    if (!holder) holder = GetNode()->CreateChild("Sound");
    auto* source = holder->GetComponent<AudioSource>();
    if (!source) source = holder->AddComponent<AudioSource>();
    source->clip = Audio::LoadClip(name);
    source->Play();
}

void DemoController::CountTap() {
    ++_taps;
    _tapCountText->SetText("Taps: " + std::to_string(_taps));
}

void DemoController::OnClick_TweenButton() {
    CountTap();
    auto values = Layout::Values("Demo");
    PlaySound(values.String("TweenSound"));
    // Ends the tweens of an earlier tap, so two sequences never fight over the picture's scale and
    // rotation.
    Tweens::Kill(_puzzleImage, true);
    float punch = values.Float("PunchScale"), spin = values.Float("SpinDuration");
    auto seq = Sequence::Create();
    seq->Append(DOScale(_puzzleImage, 1.f + punch, 0.2f)->SetEase(Ease::OutBack));
    seq->Append(DORotate(_puzzleImage, 360.f, spin, RotateMode::FastBeyond360)->SetEase(Ease::InOutCubic));
    // Two loops of half the spin time make the fade last as long as the turn: with a spin of 0.8
    // s, 0.4 s down to 0.4 alpha and 0.4 s back.
    seq->Join(DOFade(_puzzleImage->GetComponent<Image>(), 0.4f, spin / 2)->SetLoops(2, LoopType::Yoyo));
    seq->Append(DOScale(_puzzleImage, 1.f, 0.25f)->SetEase(Ease::OutBounce));
    // The turn ends at 360; going back to 0 gives the next tap a full turn to make.
    seq->AppendCallback([this] { _puzzleImage->rotation = 0; });
    seq->SetTarget(_puzzleImage, _puzzleImage->LifeToken());
}

void DemoController::OnClick_ShakeButton() {
    CountTap();
    PlaySound(Layout::Values("Demo").String("ShakeSound"));
    Tweens::Kill(_puzzleImage, true);
    DOShakeAnchorPos(_puzzleImage, 0.5f, {40, 10}, 14, 90, true);
}

}  // namespace lx
