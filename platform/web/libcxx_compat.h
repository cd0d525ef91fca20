#pragma once
// What the web toolchain's C++ library (libc++ 13) still lacks of C++20 and the game uses:
// std::bit_cast, the three-way comparison of strings and the floating-point to_chars and
// from_chars. Every file of the web build sees this header first (web.cmake force-includes it);
// on a library that has them it adds nothing.

#include <bit>
#include <charconv>
#include <compare>
#include <string>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_three_way_comparison)
namespace std {
// As the standard library's own: the order of compare(), never used where < or == applies.
template <class Char, class Traits, class Alloc>
strong_ordering operator<=>(const basic_string<Char, Traits, Alloc>& a,
                            const basic_string<Char, Traits, Alloc>& b) noexcept {
    return a.compare(b) <=> 0;
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
// The shortest text that reads back as the same value, as the standard's to_chars writes it
// (libcxx_compat.cpp).
to_chars_result to_chars(char* first, char* last, float value);
to_chars_result to_chars(char* first, char* last, double value);
to_chars_result to_chars(char* first, char* last, float value, chars_format format);
to_chars_result to_chars(char* first, char* last, double value, chars_format format);
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
namespace std {
from_chars_result from_chars(const char* first, const char* last, float& value,
                             chars_format format = chars_format::general);
from_chars_result from_chars(const char* first, const char* last, double& value,
                             chars_format format = chars_format::general);
}  // namespace std
#endif
