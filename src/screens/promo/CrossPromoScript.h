#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace lx {

class ClipPlayer;
class Node;
class Text;

// The promotion panel in the level end's cross-promotion slot: each time the slot is shown it
// plays the next game's clip with its name and a play button to its store page. Its parts
// come from the "CrossPromoPanel" template, built into the slot.
class CrossPromoScript : public Component {
public:
    static constexpr const char* PlayTextKey = "crosspromo_play";
    bool isLogAnalyticsEvent = true;
    std::string analyticsShowEventName = "c_CrossPromo_Show";
    std::string analyticsClickEventName = "c_CrossPromo_Click";
    std::string storeLinkPrefix = "market://details?id=";
    std::string playButtonText = "PLAY";  // what the play key reads as
    int showIndex = 0;

    static void Register();
    void ButtonDownload();
    void SetButtonPlayText();
    bool Showing() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine Playback();
    Node* _background = nullptr;
    Text* _nameText = nullptr;
    Text* _titleText = nullptr;
    Text* _playText = nullptr;
    ClipPlayer* _player = nullptr;
};

}  // namespace lx
