/*
 * Turns SDL keycodes and characters into KeyEvents, and answers polls against the list of events
 * recorded since the last clear.
 */
#include "platform/Input.h"

#include <SDL.h>

#include <cctype>

namespace lx {

KeyEvent KeyEvent::OfLetter(char c) {
    // The cast matters, since isalpha and toupper are undefined for negative char values.
    if (!std::isalpha(static_cast<unsigned char>(c))) return Of(Key::Other);
    return {Key::Letter, char(std::toupper(static_cast<unsigned char>(c)))};
}

KeyEvent KeyEvent::FromSdlKeycode(int code) {
    switch (code) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: return Of(Key::Escape);
        case SDLK_BACKSPACE: return Of(Key::Backspace);
        case SDLK_RETURN: case SDLK_KP_ENTER: return Of(Key::Return);
        case SDLK_TAB: return Of(Key::Tab);
        default: break;
    }
    // SDL's letter codes run contiguously from a to z, so SDLK_c becomes 'A' + 2, which is 'C'.
    if (code >= SDLK_a && code <= SDLK_z) return {Key::Letter, char('A' + (code - SDLK_a))};
    return Of(Key::Other);
}

bool Input::GetKeyDown(Key key) {
    for (auto& e : _pressed)
        if (e.key == key) return true;
    return false;
}

bool Input::GetLetterDown(char letter) {
    char up = char(std::toupper(static_cast<unsigned char>(letter)));
    for (auto& e : _pressed)
        if (e.key == Key::Letter && e.letter == up) return true;
    return false;
}

void Input::Record(const KeyEvent& e) { _pressed.push_back(e); }

}  // namespace lx
