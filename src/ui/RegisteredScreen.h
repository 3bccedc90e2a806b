#pragma once

namespace lx {

// The one live implementation of a screen's entry point (PlayScreen, LevelEndScreen): the screen
// registers itself while it lives, and a caller that finds none skips the call.
template <class Entry>
class RegisteredScreen {
public:
    static Entry* Instance() { return _instance; }

protected:
    RegisteredScreen() = default;
    ~RegisteredScreen() = default;
    static void SetInstance(Entry* screen) { _instance = screen; }
    static void ClearInstance(Entry* screen) {
        if (_instance == screen) _instance = nullptr;
    }

private:
    static inline Entry* _instance = nullptr;
};

}  // namespace lx
