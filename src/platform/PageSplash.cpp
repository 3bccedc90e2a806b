#include "platform/PageSplash.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace lx::PageSplash {

#ifdef __EMSCRIPTEN__
double SecondsShown() {
    return EM_ASM_DOUBLE({
        var f = Module['lexorraSplashShownMs'];
        var ms = f ? f() : 0;
        return ms > 0 ? ms / 1000 : 0;
    });
}

void Handover() {
    EM_ASM({ if (Module['lexorraSplashHandover']) Module['lexorraSplashHandover'](); });
}
#else
double SecondsShown() { return 0; }
void Handover() {}
#endif

}  // namespace lx::PageSplash
