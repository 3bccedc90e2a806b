/*
 * Opens a browser socket with the token in its URL and turns the browser's callbacks into state
 * changes and events for the owner. Connect registers the callbacks and a connect timer. A
 * refusal, a time-out and a close event all end in Impl::Finish, which acts once per attempt. The
 * changes to Open and Closed travel through ThreadDispatcher::Post with a weak life token, so a
 * task that arrives after the owner is gone leaves it untouched.
 */
#include "platform/WebSocket.h"

// The browser's WebSocket. It cannot set headers, so the token travels as a query parameter;
// it cannot tell a refused upgrade from an unreachable server either (both end as 1006).
#ifdef __EMSCRIPTEN__
#include <emscripten/eventloop.h>
#include <emscripten/websocket.h>

#include "platform/ThreadDispatcher.h"
#include "platform/UrlEncode.h"

namespace lx {

namespace {

// An address that already holds a '?' gets the token after '&': /p becomes /p?token=t, and /p?a=1
// becomes /p?a=1&token=t.
std::string WithToken(const std::string& url, const std::string& token) {
    if (token.empty()) return url;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "token=" + UrlEncode(token);
}

}  // namespace

struct WebSocket::Impl {
    WebSocket* owner = nullptr;
    EMSCRIPTEN_WEBSOCKET_T socket = 0;
    long timeout = 0;
    bool opened = false, finished = false;

    void Release() {
        if (timeout) emscripten_clear_timeout(timeout);
        timeout = 0;
        if (socket) emscripten_websocket_delete(socket);
        socket = 0;
    }
    // The first ending wins: a close event that follows a time-out finds finished set and is
    // dropped. Releasing the handle before the report leaves the socket slot free for a Connect
    // made inside onClose.
    void Finish(WebSocketClose c) {
        if (finished) return;
        finished = true;
        c.wasOpen = opened;
        Release();
        WebSocket* ws = owner;
        std::weak_ptr<int> life = ws->_life;
        ThreadDispatcher::Post([ws, life, c] {
            // An opened socket was already counted down by the open callback, and the shared
            // counter must fall even when the owner has died, so this precedes the life test.
            if (!c.wasOpen) --_connecting;
            if (life.expired()) return;
            ws->_state = State::Closed;
            if (ws->onClose) ws->onClose(c);
        });
    }
};

WebSocket::WebSocket() : _impl(std::make_unique<Impl>()) { _impl->owner = this; }

WebSocket::~WebSocket() {
    _life.reset();
    if (_impl->socket && !_impl->finished) emscripten_websocket_close(_impl->socket, 1000, "going away");
    _impl->Release();
}

void WebSocket::Connect(Options options) {
    if (_state != State::Closed) return;
    _state = State::Connecting;
    ++_connecting;
    _impl->opened = _impl->finished = false;
    const std::string url = WithToken(options.url, options.bearerToken);
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.protocols = nullptr;
    attributes.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    if (socket <= 0) {
        WebSocketClose c;
        c.error = "the browser refused to open a WebSocket";
        _impl->Finish(c);
        return;
    }
    _impl->socket = socket;
    Impl* impl = _impl.get();
    emscripten_websocket_set_onopen_callback(socket, impl, [](int, const EmscriptenWebSocketOpenEvent*, void* user) -> EM_BOOL {
        auto* impl = static_cast<Impl*>(user);
        impl->opened = true;
        if (impl->timeout) emscripten_clear_timeout(impl->timeout);
        impl->timeout = 0;
        WebSocket* ws = impl->owner;
        std::weak_ptr<int> life = ws->_life;
        ThreadDispatcher::Post([ws, life] {
            --_connecting;
            if (life.expired()) return;
            // A Close made after the browser's open event but before this task has set Closing,
            // which must stand.
            if (ws->_state == State::Connecting) ws->_state = State::Open;
            if (ws->onOpen) ws->onOpen();
        });
        return EM_TRUE;
    });
    emscripten_websocket_set_onclose_callback(socket, impl, [](int, const EmscriptenWebSocketCloseEvent* e, void* user) -> EM_BOOL {
        WebSocketClose c;
        c.code = e->code;
        c.reason = e->reason;
        if (!e->wasClean) c.error = "the connection ended";
        static_cast<Impl*>(user)->Finish(c);
        return EM_TRUE;
    });
    emscripten_websocket_set_onmessage_callback(socket, impl, [](int, const EmscriptenWebSocketMessageEvent*, void*) -> EM_BOOL {
        return EM_TRUE;  // nothing is carried yet
    });
    // A limit of 30 seconds becomes 30000 milliseconds. The callback zeroes timeout first, since a
    // fired timer has nothing left to clear.
    _impl->timeout = emscripten_set_timeout(
        [](void* user) {
            auto* impl = static_cast<Impl*>(user);
            impl->timeout = 0;
            if (impl->opened || impl->finished) return;
            WebSocketClose c;
            c.error = "connection timed out";
            impl->Finish(c);
        },
        options.connectTimeoutSeconds * 1000.0, impl);
}

// Ignored unless connecting or open. Closed follows later, when the close event reaches Finish.
void WebSocket::Close(int code, const std::string& reason) {
    if (_state != State::Open && _state != State::Connecting) return;
    _state = State::Closing;
    // Browsers accept only 1000 and 3000-4999 from a page.
    const unsigned short allowed = code == 1000 || (code >= 3000 && code <= 4999) ? code : 1000;
    if (_impl->socket) emscripten_websocket_close(_impl->socket, allowed, reason.c_str());
}

}  // namespace lx
#endif
