#pragma once

namespace lx {

// How a flow that has just paid a level (the play screen, the daily gift, the shop) starts the
// level end's celebration. The level-end screen is the one implementation and registers itself
// while it lives; a caller that finds none logs and goes on.
class LevelEndScreen {
public:
    static LevelEndScreen* Instance() { return _instance; }

    virtual void Init(bool showEffects) = 0;

protected:
    LevelEndScreen() = default;
    ~LevelEndScreen() = default;
    static void SetInstance(LevelEndScreen* screen) { _instance = screen; }
    static void ClearInstance(LevelEndScreen* screen) {
        if (_instance == screen) _instance = nullptr;
    }

private:
    static inline LevelEndScreen* _instance = nullptr;
};

}  // namespace lx
