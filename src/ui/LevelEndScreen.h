#pragma once
#include "ui/RegisteredScreen.h"

namespace lx {

// How a flow that has just paid a level (the play screen, the daily gift, the shop) starts the
// level end's celebration. LevelEndController is the one implementation.
class LevelEndScreen : public RegisteredScreen<LevelEndScreen> {
public:
    virtual void Init(bool showEffects) = 0;

protected:
    ~LevelEndScreen() = default;
};

}  // namespace lx
