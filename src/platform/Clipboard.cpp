/*
 * Keeps the last text and, unless in record-only mode, hands it to SDL.
 */
#include "platform/Clipboard.h"

#include <SDL.h>

#include "platform/Log.h"

namespace lx {

bool Clipboard::SetText(const std::string& text) {
    // Stored first, so Text() returns it even when SDL refuses it.
    _text = text;
    if (_recordOnly) return true;
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        LogError() << "cannot set the clipboard: " << SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace lx
