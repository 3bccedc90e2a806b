#pragma once

namespace lx {

class MainGameController;
class Node;

// The analytics events the play screen sends: a level's start and milestones, and each assist.
class PlayEvents {
public:
    explicit PlayEvents(MainGameController& play) : _play(play) {}

    void SetInitLevelEvents();
    void SetInitLevelMilestoneEvents();
    void SetHintButtonEvent();
    void SetRevealAnswerEvent();
    void SetSkipLevelEvents();

private:
    MainGameController& _play;
};

}  // namespace lx
