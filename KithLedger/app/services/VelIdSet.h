#pragma once
// A set of 32-bit ids in one flat table: no allocation per id, as a load
// notes every row's id as it reads it.
#include <cstdint>
#include <vector>

class VelIdSet {
public:
    VelIdSet() : m_count(0), m_hasZero(false) {}

    bool Contains(int32_t id) const
    {
        if (id == 0)
            return m_hasZero;
        if (m_slots.empty())
            return false;
        for (size_t at = Home(id);; at = (at + 1) & (m_slots.size() - 1)) {
            if (m_slots[at] == 0)
                return false;
            if (m_slots[at] == id)
                return true;
        }
    }

    // False when the id was there already.
    bool Insert(int32_t id)
    {
        if (id == 0) {
            const bool added = !m_hasZero;
            m_hasZero = true;
            return added;
        }
        // At most half full, so that a probe ends soon.
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        for (size_t at = Home(id);; at = (at + 1) & (m_slots.size() - 1)) {
            if (m_slots[at] == id)
                return false;
            if (m_slots[at] == 0) {
                m_slots[at] = id;
                ++m_count;
                return true;
            }
        }
    }

    size_t Size() const { return m_count + (m_hasZero ? 1 : 0); }

private:
    size_t Home(int32_t id) const
    {
        // Ids come near one another: a multiplicative hash spreads them.
        uint32_t mixed = static_cast<uint32_t>(id) * 2654435769u;
        mixed ^= mixed >> 15;
        return static_cast<size_t>(mixed) & (m_slots.size() - 1);
    }

    void Grow()
    {
        std::vector<int32_t> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, 0);
        m_count = 0;
        for (int32_t id : old)
            if (id != 0)
                Insert(id);
    }

    std::vector<int32_t> m_slots;  // 0: free
    size_t m_count;                // of the ids in m_slots
    bool m_hasZero;
};
