#pragma once
// The one place that pulls in coroutine support: the browser toolchain only ships the
// experimental header, so everything else names these types through lx::co.
#if __has_include(<coroutine>)
#include <coroutine>
namespace lx::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace lx::co
#else
#include <experimental/coroutine>
namespace lx::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace lx::co
#endif
