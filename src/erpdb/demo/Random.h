#pragma once
// The demo data's own pseudo-random numbers: splitmix64 to derive seeds, xoshiro256**
// for the streams, and integer-only helpers on top, so that one seed gives the same
// data with every compiler and standard library.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace erpdb::demo {

inline uint64_t splitmix64(uint64_t &state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

class Rng {
public:
    explicit Rng(uint64_t seed)
    {
        uint64_t s = seed;
        for (auto &word : m_s)
            word = splitmix64(s);
    }

    // An independent stream for one purpose: the seed mixed with a list of keys
    // (a purpose tag, a day, a company ...).
    static Rng stream(uint64_t seed, std::initializer_list<uint64_t> keys)
    {
        uint64_t s = seed;
        uint64_t mixed = splitmix64(s);
        for (uint64_t k : keys) {
            s = mixed ^ (k * 0xD1B54A32D192ED03ULL);
            mixed = splitmix64(s);
        }
        return Rng(mixed);
    }

    uint64_t next()
    {
        const uint64_t result = rotl(m_s[1] * 5, 7) * 9;
        const uint64_t t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = rotl(m_s[3], 45);
        return result;
    }

    // Uniform in [0, n), n > 0 (Lemire's multiply-and-reject).
    uint64_t below(uint64_t n)
    {
        unsigned __int128 m = static_cast<unsigned __int128>(next()) * n;
        auto low = static_cast<uint64_t>(m);
        if (low < n) {
            const uint64_t threshold = (0 - n) % n;
            while (low < threshold) {
                m = static_cast<unsigned __int128>(next()) * n;
                low = static_cast<uint64_t>(m);
            }
        }
        return static_cast<uint64_t>(m >> 64);
    }

    // Uniform in [lo, hi], both included.
    int64_t between(int64_t lo, int64_t hi)
    {
        return lo + static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo) + 1));
    }

    // True with probability perMille / 1000.
    bool chance(int perMille) { return static_cast<int>(below(1000)) < perMille; }

    template <class T>
    void shuffle(std::vector<T> &items)
    {
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[below(i)]);
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t m_s[4];
};

} // namespace erpdb::demo
