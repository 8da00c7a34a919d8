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
