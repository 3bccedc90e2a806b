#include "platform/SharedLibrary.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace lx {

// Never closed: the library's threads and exit handlers may outlive this object.
SharedLibrary::~SharedLibrary() = default;

bool SharedLibrary::Load() {
    if (_handle) return true;
#ifdef __EMSCRIPTEN__
    _error = "the browser build links its libraries in";  // nothing is loaded at run time there
    return false;
#else
    _handle = dlopen(_soname, RTLD_NOW | RTLD_LOCAL);
    if (!_handle) {
        const char* why = dlerror();
        _error = why ? why : std::string("cannot load ") + _soname;
    }
    return _handle != nullptr;
#endif
}

void* SharedLibrary::Find(const char* symbol) {
    if (!_handle) return nullptr;
#ifdef __EMSCRIPTEN__
    return nullptr;
#else
    void* p = dlsym(_handle, symbol);
    if (!p) _error = std::string(_soname) + " has no " + symbol;
    return p;
#endif
}

}  // namespace lx
