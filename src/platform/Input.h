#pragma once
#include <string>
#include <vector>

namespace lx {

// Keys the game reacts to; everything else arrives as Other. Back is the device back key,
// which the desktop maps to Escape.
enum class Key { Escape, Back = Escape, Backspace, Return, Letter, Tab, Other };

struct KeyEvent {
    Key key = Key::Other;
    char letter = 0;  // 'A'..'Z' when key == Letter
    static KeyEvent Of(Key k) { return {k, 0}; }
    static KeyEvent OfLetter(char c);  // any case; non-letters give Other
    // Maps an SDL keycode (SDL_Keycode) so the app loop need not know this enum.
    static KeyEvent FromSdlKeycode(int sdlKeycode);
};

// Per-frame key polling ("was Escape pressed this frame"), as screens test the back key
// every frame. EventSystem::KeyDown records here; EventSystem::EndFrame clears.
class Input {
public:
    static bool GetKeyDown(Key key);
    static bool GetLetterDown(char letter);
    static bool AnyKeyDown() { return !_pressed.empty(); }
    static void Record(const KeyEvent& e);
    static void ClearFrame() { _pressed.clear(); }
private:
    static inline std::vector<KeyEvent> _pressed;
};

}  // namespace lx
