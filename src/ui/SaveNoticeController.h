#pragma once
#include <string>

#include "platform/Component.h"

namespace lx {

class Node;
class Text;

// The small banner that tells the player their progress is not reaching the disk (full disk,
// read-only folder, a save that cannot be read) and why. It follows the preference store's
// last write: it appears when a save fails and goes when one succeeds. While it shows a problem
// the store may recover from, it retries the save every few seconds, so progress reaches the
// disk as soon as there is room again, not only at the player's next paid action. It never
// takes input.
class SaveNoticeController : public Component {
public:
    static void Register();  // the "SaveNoticeController" component type
    static SaveNoticeController* Instance() { return _instance; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    bool Showing() const;

private:
    static constexpr double kRetrySeconds = 5;
    void Refresh(const std::string& problem, bool retries);
    void RetryWhenDue();
    Node* _card = nullptr;
    Text* _text = nullptr;
    std::string _shown;
    double _lastAttempt = 0;  // unscaled time of the failed write or of the last retry
    static inline SaveNoticeController* _instance = nullptr;
};

}  // namespace lx
