#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace lx {

SharedLibrary::~SharedLibrary() {
    // Never closed: threads and atexit handlers of the library may outlive this object.
}

bool SharedLibrary::Load() {
    if (_handle) return true;
    _handle = dlopen(_soname, RTLD_NOW | RTLD_LOCAL);
    if (!_handle) {
        const char* why = dlerror();
        _error = why ? why : std::string("cannot load ") + _soname;
    }
    return _handle != nullptr;
}

void* SharedLibrary::Find(const char* symbol) {
    if (!_handle) return nullptr;
    void* p = dlsym(_handle, symbol);
    if (!p) _error = std::string(_soname) + " has no " + symbol;
    return p;
}

}  // namespace lx
