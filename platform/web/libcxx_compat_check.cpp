// Checks the web build's floating-point to_chars and from_chars (libcxx_compat.cpp) against the
// texts the desktop build's standard library writes and reads: a saved number must read the same
// on both hosts. Run by the web build's ctest under node; exit code 1 on any difference.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Raised by both check functions; main turns any nonzero count into exit code 1.
int failures = 0;
constexpr double INF = std::numeric_limits<double>::infinity();

// One value with the text expected from each of the three ways to_chars is called. The plain text
// also names the value in a failure message.
template <class F>
struct Written {
    F value;
    // The shorter of the other two, fixed on a tie: 0.0001f gives 1e-04 (5 characters against 6),
    // while 1500 stays fixed (4 against 7).
    const char* plain;
    const char* fixed;
    const char* scientific;
};

// Pass 0 calls the overload without a format; passes 1 and 2 use forms[0] and forms[1]. The order
// of expected must follow that, one entry ahead of forms.
template <class F>
void CheckWritten(const Written<F>& c) {
    const std::chars_format forms[] = {std::chars_format::fixed, std::chars_format::scientific};
    const char* expected[] = {c.plain, c.fixed, c.scientific};
    for (int i = 0; i < 3; ++i) {
        // The longest text in the tables, 1e-45 in fixed form, takes 47 characters, so the buffer
        // is never the reason for a failure.
        char text[128];
        auto result = i == 0 ? std::to_chars(text, text + sizeof text, c.value)
                             : std::to_chars(text, text + sizeof text, c.value, forms[i - 1]);
        std::string got(text, result.ptr);
        if (result.ec == std::errc() && got == expected[i]) continue;
        std::printf("to_chars(%s) form %d: \"%s\", expected \"%s\"\n", c.plain, i, got.c_str(),
                    expected[i]);
        ++failures;
    }
}

struct Read {
    const char* text;
    std::errc error;
    // Checked for failures too: 0 when no number was found, the whole number's length when it is
    // out of range.
    int used;      // characters taken
    double value;  // when read
};

template <class F>
void CheckRead(const Read& c) {
    // A value no row reads, so a failed from_chars that still writes to it is noticed: rows with
    // an error expect 42 to remain.
    F value = 42;
    // The end leaves out the terminating zero, so the empty text is passed as an empty range.
    auto result = std::from_chars(c.text, c.text + std::strlen(c.text), value);
    const bool read = c.error == std::errc();
    const F expected = read ? static_cast<F>(c.value) : F(42);
    // NaN differs from itself, so two NaNs need their own test to count as the same.
    const bool same = value == expected || (value != value && expected != expected);
    if (result.ec == c.error && result.ptr - c.text == c.used && same) return;
    std::printf("from_chars(\"%s\") as %s: error %d, %d used, value %g\n", c.text,
                sizeof(F) == 4 ? "float" : "double", static_cast<int>(result.ec),
                static_cast<int>(result.ptr - c.text), static_cast<double>(value));
    ++failures;
}

}  // namespace

int main() {
    // What libstdc++ 12 writes for these.
    const Written<float> floats[] = {
        {0.0f, "0", "0", "0e+00"},
        {-0.0f, "-0", "-0", "-0e+00"},
        {1.0f, "1", "1", "1e+00"},
        {0.1f, "0.1", "0.1", "1e-01"},
        {14.2f, "14.2", "14.2", "1.42e+01"},
        {-2.5f, "-2.5", "-2.5", "-2.5e+00"},
        {1500.0f, "1500", "1500", "1.5e+03"},
        {100.0f, "100", "100", "1e+02"},
        {1e-7f, "1e-07", "0.0000001", "1e-07"},
        {1e-5f, "1e-05", "0.00001", "1e-05"},
        {0.0001f, "1e-04", "0.0001", "1e-04"},
        {123456789.0f, "123456792", "123456792", "1.2345679e+08"},
        {123456.7f, "123456.7", "123456.7", "1.234567e+05"},
        {1e7f, "1e+07", "10000000", "1e+07"},
        {1234567.0f, "1234567", "1234567", "1.234567e+06"},
        {1e21f, "1e+21", "1000000020040877342720", "1e+21"},
        {3.4028235e38f, "3.4028235e+38", "340282346638528859811704183484516925440",
         "3.4028235e+38"},
        {1e-45f, "1e-45", "0.000000000000000000000000000000000000000000001", "1e-45"},
    };
    // 1e23 has no exact double: the fixed form spells out the nearest one's digits, the scientific
    // form only the shortest text that reads back.
    const Written<double> doubles[] = {
        {0.1, "0.1", "0.1", "1e-01"},
        {1e23, "1e+23", "99999999999999991611392", "1e+23"},
        {1e16, "1e+16", "10000000000000000", "1e+16"},
        {1e22, "1e+22", "10000000000000000000000", "1e+22"},
        {123.456, "123.456", "123.456", "1.23456e+02"},
        {2.5e-5, "2.5e-05", "0.000025", "2.5e-05"},
    };
    for (const auto& c : floats) CheckWritten(c);
    for (const auto& c : doubles) CheckWritten(c);

    // The grammar of from_chars: no leading space or "+", no hex prefix, partial reads stop at
    // the first character that does not fit; out of range leaves the value alone.
    const Read reads[] = {
        {"1.5", std::errc(), 3, 1.5},
        {"-0", std::errc(), 2, -0.0},
        {".5", std::errc(), 2, 0.5},
        {"5.", std::errc(), 2, 5},
        {"00012", std::errc(), 5, 12},
        {"0x10", std::errc(), 1, 0},
        {"1e", std::errc(), 1, 1},
        {"1e+", std::errc(), 1, 1},
        {"1e5x", std::errc(), 3, 1e5},
        {"2.5E-3", std::errc(), 6, 2.5e-3},
        {"inf", std::errc(), 3, INF},
        {"-infinity", std::errc(), 9, -INF},
        {"+1", std::errc::invalid_argument, 0, 0},
        {" 1", std::errc::invalid_argument, 0, 0},
        {"-", std::errc::invalid_argument, 0, 0},
        {"", std::errc::invalid_argument, 0, 0},
        {"abc", std::errc::invalid_argument, 0, 0},
        {"1e400", std::errc::result_out_of_range, 5, 0},
        {"1e-400", std::errc::result_out_of_range, 6, 0},
    };
    // Every row must hold for both types: 1e400 is too large and 1e-400 too small even for a
    // double. CheckRead narrows the expected value to float where needed.
    for (const auto& c : reads) {
        CheckRead<float>(c);
        CheckRead<double>(c);
    }
    if (failures) return 1;
    std::printf("to_chars and from_chars read and write as the desktop build does\n");
    return 0;
}
