#pragma once

#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>

// How the reader reads the text of one cell: numbers straight from the bytes (std::from_chars,
// no QString on the way), the quick test that turns most texts away, and the UTF-8 check.
namespace NumberText {

enum class Parsed { Integer, Real, NotNumber, OutOfRange };

bool isValidUtf8(const char* text, std::size_t length);

// The whole of [begin, end) as a floating-point number. A magnitude too small for T rounds to
// zero (or a subnormal); a magnitude too large is out of range. "nan" and "inf" are numbers.
template <typename T>
Parsed parseReal(const char* begin, const char* end, T* value)
{
    const auto result = std::from_chars(begin, end, *value);
    if (result.ptr != end)
        return Parsed::NotNumber;
    if (result.ec == std::errc())
        return Parsed::Real;
    if (result.ec != std::errc::result_out_of_range)
        return Parsed::NotNumber;
    // Over- or underflow: long double's wider range tells which.
    long double wide = 0;
    const auto retry = std::from_chars(begin, end, wide);
    if (retry.ec == std::errc()) {
        if (std::fabs(wide) < 1) {
            *value = static_cast<T>(wide);
            return Parsed::Real;
        }
        return Parsed::OutOfRange;
    }
    // Beyond long double too: the sign of the exponent tells.
    const char* e = std::find_if(begin, end, [](char c) { return c == 'e' || c == 'E'; });
    if (e + 1 < end && e[1] == '-') {
        *value = *begin == '-' ? -T(0) : T(0);
        return Parsed::Real;
    }
    return Parsed::OutOfRange;
}

// A number as the reader types it: a 64-bit integer when the text is one that fits (when
// `integer` is given), else a floating-point number. With `decimalComma` a text with one ','
// and no '.' reads as a number with a decimal point there. A leading '+' is allowed.
template <typename T>
Parsed parseNumber(const char* begin, const char* end, bool decimalComma, qint64* integer, T* real)
{
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '+' || *begin == '-'))
            return Parsed::NotNumber;
    }
    if (begin == end)
        return Parsed::NotNumber;
    if (integer) {
        const auto result = std::from_chars(begin, end, *integer);
        if (result.ptr == end && result.ec == std::errc())
            return Parsed::Integer;
    }
    const Parsed parsed = parseReal(begin, end, real);
    if (parsed != Parsed::NotNumber || !decimalComma)
        return parsed;
    const char* comma = std::find(begin, end, ',');
    const auto length = static_cast<std::size_t>(end - begin);
    if (comma == end || length > 64 || std::find(comma + 1, end, ',') != end || std::find(begin, end, '.') != end)
        return Parsed::NotNumber;
    char copy[64];
    std::memcpy(copy, begin, length);
    copy[comma - begin] = '.';
    return parseReal(copy, copy + length, real);
}

// A plain decimal at `p` ([-]digits[.digits], no exponent) read in one pass: the end of the number
// with its value, as an integer when it has no point, or null when the text is not that simple or
// the value would need more than one correctly rounded operation (then std::from_chars decides).
// With few digits the mantissa and the power of ten are exact in T, so one division rounds
// correctly and the value equals std::from_chars's.
template <typename T>
const char* parseDecimal(const char* p, const char* end, T* real, qint64* integer, bool* integral)
{
    // Mantissas up to 2^53 (2^24 for float) and powers up to 10^22 (10^10) are exact.
    constexpr quint64 exactMantissa = sizeof(T) == 4 ? (1ULL << 24) : (1ULL << 53);
    constexpr int exactPower = sizeof(T) == 4 ? 10 : 22;
    static constexpr T powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = p < end && *p == '-';
    const char* q = p + negative;
    quint64 mantissa = 0;
    int digits = 0;
    while (q < end && static_cast<unsigned char>(*q - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        ++digits;
        ++q;
    }
    int fraction = 0;
    const bool point = q < end && *q == '.';
    if (point) {
        ++q;
        while (q < end && static_cast<unsigned char>(*q - '0') < 10) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
            ++fraction;
            ++q;
        }
    }
    if (digits + fraction == 0 || digits + fraction > 18 || (q < end && (*q == 'e' || *q == 'E')))
        return nullptr;
    if (!point && integer) {
        *integral = true;
        *integer = negative ? -static_cast<qint64>(mantissa) : static_cast<qint64>(mantissa);
        return q;
    }
    if (mantissa > exactMantissa || fraction > exactPower)
        return nullptr;
    const T value = static_cast<T>(mantissa) / powers[fraction];
    *integral = false;
    *real = negative ? -value : value;
    return q;
}

// Could the text be a number at all? Most text cells are turned away here without parsing.
inline bool mayBeNumber(const char* begin, const char* end)
{
    if (begin == end)
        return false;
    char c = *begin;
    if ((c == '+' || c == '-') && begin + 1 != end)
        c = begin[1];
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == 'n' || c == 'N' || c == 'i' || c == 'I';
}

// The header's wavenumber, when the name is a finite number that fits a float.
bool wavenumberOf(std::string_view text, bool decimalComma, float* value);

} // namespace NumberText
