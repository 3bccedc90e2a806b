#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace lx {

// The result of an asynchronous backend operation. It completes once, on the main thread;
// callers poll IsCompleted() once per frame (a routine's Until) or chain Then().
template <class T>
class BackendTask {
public:
    BackendTask() : _s(std::make_shared<State>()) {}
    bool IsCompleted() const { return _s->done; }
    const T& Result() const { return _s->result; }
    void Complete(T value) const {
        if (_s->done) return;
        _s->done = true;
        _s->result = std::move(value);
        auto then = std::move(_s->then);
        for (auto& f : then) f(_s->result);
    }
    void Then(std::function<void(const T&)> f) const {
        if (_s->done) f(_s->result);
        else _s->then.push_back(std::move(f));
    }

private:
    struct State {
        bool done = false;
        T result{};
        std::vector<std::function<void(const T&)>> then;
    };
    std::shared_ptr<State> _s;
};

}  // namespace lx
