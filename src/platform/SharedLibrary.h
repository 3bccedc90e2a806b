#pragma once
#include <string>

namespace lx {

// A shared library bound when first needed rather than at exec. Loading the sound mixer's and
// the HTTP client's libraries (with the forty-odd codecs, TLS and Kerberos libraries they
// bring) took a third of the time to the first frame; nothing in that frame needs them.
// Load from any thread; symbols are looked up once by the caller.
class SharedLibrary {
public:
    explicit SharedLibrary(const char* soname) : _soname(soname) {}
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool Load();  // true when the library is (now) loaded; the error says why not
    bool Loaded() const { return _handle != nullptr; }
    const std::string& Error() const { return _error; }
    // Sets `fn` to the symbol's address; false (and the error) when it is missing.
    template <class F> bool Bind(F& fn, const char* symbol) {
        fn = reinterpret_cast<F>(Find(symbol));
        return fn != nullptr;
    }

private:
    void* Find(const char* symbol);
    const char* _soname;
    void* _handle = nullptr;
    std::string _error;
};

}  // namespace lx
