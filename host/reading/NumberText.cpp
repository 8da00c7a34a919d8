/*
 * Validates UTF-8 and reads header wavenumbers, using the parsing templates declared with it.
 * wavenumberOf accepts integer or real text, optionally with a decimal comma, and keeps only
 * finite values that fit a float.
 */
#include "host/reading/NumberText.h"

#include <limits>

namespace NumberText {

bool isValidUtf8(const char* text, std::size_t length)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        // Plain ASCII eight bytes at a time: most cells are nothing else.
        while (length - i >= 8) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            // Any byte with its high bit set leaves the fast path so that the multi-byte sequence
            // is decoded below.
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= length)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned int codePoint;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte, at i + extra, must lie inside the text; a sequence cut off
        // at the end is rejected.
        if (i + static_cast<std::size_t>(extra) >= length)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (s[i + static_cast<std::size_t>(k)] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static const unsigned int smallest[] = {0, 0x80, 0x800, 0x10000};
        // Bytes C0 80 decode to 0, which is below smallest[1] = 0x80, so this overlong form is
        // rejected.
        if (codePoint < smallest[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

bool wavenumberOf(std::string_view text, bool decimalComma, float* value)
{
    qint64 integer;
    double real = 0;
    const Parsed parsed = parseNumber<double>(text.data(), text.data() + text.size(), decimalComma, &integer, &real);
    // An integer header such as "1000" is widened to double and then checked like any real.
    if (parsed == Parsed::Integer)
        real = static_cast<double>(integer);
    else if (parsed != Parsed::Real)
        return false;
    // 1e39 is finite as a double but exceeds the float maximum, so it is refused rather than
    // turned into infinity.
    if (!std::isfinite(real) || std::fabs(real) > std::numeric_limits<float>::max())
        return false;
    *value = static_cast<float>(real);
    return true;
}

} // namespace NumberText
