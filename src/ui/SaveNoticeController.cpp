/*
 * Keeps a banner in step with the preference store's save problem and drives the retries. Update
 * compares the store's message with the copy in _shown, hands a change to Refresh, then lets
 * RetryWhenDue decide whether to save again. Both write _lastAttempt, so a changed message also
 * restarts the wait before the next retry.
 */
#include "ui/SaveNoticeController.h"

#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/PreferenceStore.h"
#include "platform/Scene.h"
#include "platform/Text.h"

namespace lx {

void SaveNoticeController::Register() {
    ComponentRegistry::Register("SaveNoticeController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<SaveNoticeController>();
    });
}

void SaveNoticeController::Awake() {
    _instance = this;
    _card = GetNode()->Find("_saveNoticeCard");
    if (Node* t = GetNode()->FindPath("_saveNoticeCard/_saveNoticeText")) _text = t->GetComponent<Text>();
    if (!_card || !_text) LogError() << "SaveNotice: template lacks _saveNoticeCard/_saveNoticeText";
}

void SaveNoticeController::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

bool SaveNoticeController::Showing() const { return _card && _card->ActiveSelf(); }

void SaveNoticeController::Update() {
    const PreferenceStore& store = PreferenceStore::Instance();
    const std::string& problem = store.SaveProblem();
    if (problem != _shown) Refresh(problem, store.RetriesSaving());
    RetryWhenDue();
    // Screens and popups built later go on top of earlier siblings; the notice stays above them.
    if (Showing() && GetNode()->Parent() && GetNode()->Parent()->Children().back().get() != GetNode())
        GetNode()->SetAsLastSibling();
}

// With a failure at 100 s the next save is due at 105; a call at 102 asks for an update in 3 s and
// returns. The time is unscaled, so a paused game does not hold retries back.
void SaveNoticeController::RetryWhenDue() {
    PreferenceStore& store = PreferenceStore::Instance();
    if (_shown.empty() || !store.RetriesSaving() || store.InBatch()) return;
    const double due = _lastAttempt + kRetrySeconds;
    if (Time::UnscaledTime() < due) {
        Scene::RequestUpdateIn(due - Time::UnscaledTime());
        return;
    }
    _lastAttempt = Time::UnscaledTime();
    if (store.Save()) LogInfo() << "SaveNotice: a retried save went through";
    Scene::RequestUpdateIn(kRetrySeconds);
}

void SaveNoticeController::Refresh(const std::string& problem, bool retries) {
    // Recorded before the card check, so a template without the card does not run this again for
    // the same message, and RetryWhenDue still works.
    _shown = problem;
    _lastAttempt = Time::UnscaledTime();
    if (!_card || !_text) return;
    if (problem.empty()) {
        _card->SetActive(false);
        return;
    }
    _text->SetText(problem + (retries ? " Keep playing: the game keeps trying to save."
                                      : " The game will not save over it this time."));
    _card->SetActive(true);
    GetNode()->SetAsLastSibling();
}

}  // namespace lx
