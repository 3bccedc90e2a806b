#pragma once
#include <string>

#include "platform/Component.h"

namespace lx {

class Node;
class Text;

// The small banner that tells the player their progress is not reaching the disk (full disk,
// read-only folder, a save that cannot be read) and why. It follows the preference store's
// last write: it appears when a save fails and goes when one succeeds. It never takes input.
class SaveNoticeController : public Component {
public:
    static void Register();  // the "SaveNoticeController" component type
    static SaveNoticeController* Instance() { return _instance; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    bool Showing() const;

private:
    void Refresh(const std::string& problem, bool retries);
    Node* _card = nullptr;
    Text* _text = nullptr;
    std::string _shown;
    static inline SaveNoticeController* _instance = nullptr;
};

}  // namespace lx
