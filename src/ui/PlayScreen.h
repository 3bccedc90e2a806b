#pragma once

namespace lx {

class Node;

// What other screens ask of the play screen (rebuild the board for the current level, the
// tutorial's picture and hand, the level end's pending bulb flight). The play screen is the one
// implementation and registers itself while it lives; a caller that finds none skips the call.
class PlayScreen {
public:
    static PlayScreen* Instance() { return _instance; }

    // Set when a cleared level paid its clear reward; the level end flies the bulbs and clears it.
    bool addCoins = false;

    virtual void ChangeLevelFromLevelsMenu() = 0;
    virtual void SetDisableImageState(bool state) = 0;
    virtual void EnableDisablePuzzleDuplicateImage(bool state, Node* parentTransform) = 0;
    virtual void TutorialHand() = 0;

protected:
    PlayScreen() = default;
    ~PlayScreen() = default;
    static void SetInstance(PlayScreen* screen) { _instance = screen; }
    static void ClearInstance(PlayScreen* screen) {
        if (_instance == screen) _instance = nullptr;
    }

private:
    static inline PlayScreen* _instance = nullptr;
};

}  // namespace lx
