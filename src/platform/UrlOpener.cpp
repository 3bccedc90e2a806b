#include "platform/UrlOpener.h"

#include <SDL.h>

#include "platform/Log.h"

namespace lx {

bool UrlOpener::Open(const std::string& url) {
    // Only web and mail links: anything else could start a local program.
    bool allowed = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("mailto:", 0) == 0;
    if (!allowed) {
        LogError() << "refusing to open link with unsupported scheme";
        return false;
    }
    _opened.push_back(url);
    if (_recordOnly) {
        LogInfo() << "link recorded (automation): " << url.substr(0, url.find('?'));
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        LogError() << "cannot open link: " << SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace lx
