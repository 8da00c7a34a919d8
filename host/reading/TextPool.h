#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The distinct texts of a column as UTF-8 bytes, each with its number in order of appearance.
// Texts are compared as bytes, so no QString is made for a text seen before.
class TextPool
{
public:
    // The number of the text, added when new (then `added` is set).
    quint32 add(std::string_view text, bool* added) { return add(text, hashOf(text), added); }

    // The same with the text's hashOf() known.
    quint32 add(std::string_view text, std::size_t hash, bool* added)
    {
        if (m_slots.empty())
            m_slots.assign(1024, Slot());
        const Slot probe = slotOf(text, 0);
        std::size_t mask = m_slots.size() - 1;
        std::size_t i = hash & mask;
        for (;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.number == 0)
                break;
            if (slot.length == probe.length && slot.head[0] == probe.head[0] && slot.head[1] == probe.head[1]
                && (text.size() <= sizeof probe.head || equal(this->text(slot.number - 1), text))) {
                *added = false;
                return slot.number - 1;
            }
        }
        *added = true;
        m_keys.push_back(Key{hash, m_bytes.size(), text.size()});
        m_bytes.append(text.data(), text.size());
        const auto number = static_cast<quint32>(m_keys.size() - 1);
        if (2 * m_keys.size() > m_slots.size())
            rehash(2 * m_slots.size());
        else
            m_slots[i] = slotOf(text, number + 1);
        return number;
    }

    std::string_view text(quint32 number) const
    {
        const Key& key = m_keys[number];
        return std::string_view(m_bytes.data() + key.offset, key.length);
    }

    std::size_t size() const { return m_keys.size(); }
    // Forgets every text, keeping the storage for the texts that come next.
    void clear()
    {
        m_keys.clear();
        m_bytes.clear();
        std::fill(m_slots.begin(), m_slots.end(), Slot());
    }

    // Asks for the slot where a look-up of the hash starts, so that the look-ups of a record's
    // texts overlap their waits for memory.
    void prefetch(std::size_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
    }

private:
    struct Key
    {
        std::size_t hash;
        std::size_t offset;
        std::size_t length;
    };

public:
    // Texts in data files are short: eight bytes per multiply, then a final mix.
    static std::size_t hashOf(std::string_view text)
    {
        quint64 h = 0x9E3779B97F4A7C15ULL ^ text.size();
        const char* p = text.data();
        std::size_t n = text.size();
        for (; n >= 8; n -= 8, p += 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
            h ^= h >> 32;
        }
        if (n > 0) {
            quint64 word = 0;
            std::memcpy(&word, p, n);
            h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
        }
        h ^= h >> 29;
        h *= 0xC4CEB9FE1A85EC53ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

private:
    // Short texts compare faster byte by byte than through a library call.
    static bool equal(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        if (a.size() > 16)
            return std::memcmp(a.data(), b.data(), a.size()) == 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    void rehash(std::size_t size)
    {
        m_slots.assign(size, Slot());
        const std::size_t mask = size - 1;
        for (std::size_t k = 0; k < m_keys.size(); ++k) {
            std::size_t i = m_keys[k].hash & mask;
            while (m_slots[i].number != 0)
                i = (i + 1) & mask;
            m_slots[i] = slotOf(text(static_cast<quint32>(k)), static_cast<quint32>(k + 1));
        }
    }

    // A slot holds the length and the first 16 bytes of its text: most texts in data files are
    // that short, so a look-up reads one slot and nothing else.
    struct Slot
    {
        quint32 number = 0; // key number + 1, 0 when free
        quint32 length = 0;
        quint64 head[2] = {0, 0};
    };

    static Slot slotOf(std::string_view text, quint32 number)
    {
        Slot slot;
        slot.number = number;
        slot.length = static_cast<quint32>(text.size());
        std::memcpy(slot.head, text.data(), std::min(text.size(), sizeof slot.head));
        return slot;
    }

    std::vector<Slot> m_slots; // open addressing
    std::vector<Key> m_keys;
    std::string m_bytes; // the texts back to back
};
