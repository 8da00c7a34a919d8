/*
 * Provides a non-owning pointer-and-length character view usable in constant expressions, and
 * type_name<T>(), which finds the compiler's spelling of T at compile time by slicing the
 * signature text of its own instantiation. The view points into that static signature text, so it
 * stays valid for the whole program, but it is not null-terminated where the type name ends;
 * toStdString copies out exactly size characters.
 */
#pragma once

#include <cstddef>
#include <string>

// A view of characters usable in constant expressions; it does not own the characters.
class static_string
{
public:
    // N counts the literal's terminating null: a literal of 5 characters has N = 6 and gives size
    // 5.
    template <std::size_t N>
    constexpr static_string(const char (&text)[N]) noexcept
        : m_data(text)
        , m_size(N - 1)
    {
    }
    constexpr static_string(const char* data, std::size_t size) noexcept
        : m_data(data)
        , m_size(size)
    {
    }

    constexpr const char* data() const noexcept { return m_data; }
    constexpr std::size_t size() const noexcept { return m_size; }
    constexpr char operator[](std::size_t i) const noexcept { return m_data[i]; }

    std::string toStdString() const { return std::string(m_data, m_size); }
    operator std::string() const { return toStdString(); }

private:
    const char* m_data;
    std::size_t m_size;
};

// The compiler's own spelling of T, cut from the signature text of this instantiation. g++ and
// clang write "... [with T = Name]" / "... [T = Name]"; MSVC writes "type_name<class Name>(void)".
template <typename T>
constexpr static_string type_name()
{
#if defined(__GNUC__) || defined(__clang__)
    constexpr static_string signature = __PRETTY_FUNCTION__;
    std::size_t begin = 0;
    // When no "T = " appears, begin stays 0 and the view starts at the beginning of the signature.
    for (std::size_t i = 0; i + 3 < signature.size(); ++i) {
        if (signature[i] == 'T' && signature[i + 1] == ' ' && signature[i + 2] == '=' && signature[i + 3] == ' ') {
            begin = i + 4;
            break;
        }
    }
    std::size_t end = begin;
    // Brackets inside the type, as in Foo<Bar[2]> or a function type, raise depth so their closing
    // characters do not end the name; only a ']' or ';' at depth 0 does.
    int depth = 0;
    while (end < signature.size()) {
        const char c = signature[end];
        if (c == '<' || c == '(' || c == '[')
            ++depth;
        else if ((c == '>' || c == ')') && depth > 0)
            --depth;
        else if ((c == ']' || c == ';') && depth == 0)
            break;
        else if (c == ']')
            --depth;
        ++end;
    }
    return static_string(signature.data() + begin, end - begin);
#elif defined(_MSC_VER)
    constexpr static_string signature = __FUNCSIG__;
    // Each length drops the terminating null of its literal, leaving only the fixed text before
    // and after the type name.
    constexpr std::size_t prefix = sizeof("class static_string __cdecl type_name<") - 1;
    constexpr std::size_t suffix = sizeof(">(void)") - 1;
    return static_string(signature.data() + prefix, signature.size() - prefix - suffix);
#else
#error "type_name needs the compiler's signature text"
#endif
}
