#pragma once
// The C++20 coroutine names (std::coroutine_handle, std::suspend_always, …) on every standard
// library we build with. Some libc++ releases (the one the web build's toolchain ships) still
// keep them in <experimental/coroutine> only, under std::experimental, while their compiler
// already runs C++20 coroutines: there the names are brought into std, so routines are written
// one way everywhere.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
