#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace lx {

// A multicast notification (button clicks, value changes, service callbacks). Listeners added
// or removed while it fires take effect from the next firing; removed ones never run again.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using Id = uint64_t;

    Id AddListener(Listener fn) {
        Id id = ++_nextId;
        _listeners.push_back({id, std::move(fn), true});
        return id;
    }
    void RemoveListener(Id id) {
        for (auto& l : _listeners)
            if (l.id == id) l.alive = false;
        Compact();
    }
    void RemoveAllListeners() {
        for (auto& l : _listeners) l.alive = false;
        Compact();
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (auto& l : _listeners) n += l.alive;
        return n;
    }
    void Invoke(Args... args) {
        ++_firing;
        size_t count = _listeners.size();  // listeners added during this firing wait for the next
        for (size_t i = 0; i < count && i < _listeners.size(); ++i) {
            if (!_listeners[i].alive) continue;
            Listener fn = _listeners[i].fn;  // a copy: the listener may remove itself
            fn(args...);
        }
        --_firing;
        Compact();
    }

private:
    struct Entry { Id id; Listener fn; bool alive; };
    void Compact() {
        if (_firing) return;
        std::erase_if(_listeners, [](const Entry& e) { return !e.alive; });
    }
    std::vector<Entry> _listeners;
    Id _nextId = 0;
    int _firing = 0;
};

}  // namespace lx
