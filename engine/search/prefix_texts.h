#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {

// The search texts hashed by their first bytes, for asking at one position which is the
// longest that occurs there. Texts of four bytes or more sit in buckets keyed by their first
// four, longest first, so the first that matches is the answer; shorter texts each have a
// table of their own length, asked only when no longer text matched. A position costs one
// probe and the comparisons of its bucket, however many texts there are: what the bucket
// holds bounds it, not the whole set (PairsReplacer limits the work where buckets are deep).
class PrefixTexts {
  public:
    static constexpr std::int32_t kNone = -1;
    // A text found and its length, which the caller steps over: taken from the bucket's own
    // entry, it is known as soon as the match is.
    struct Found {
        std::int32_t text = kNone;
        std::uint32_t length = 0;
    };

    // `texts` must be non-empty; of texts that are equal, the first is the one named.
    explicit PrefixTexts(const std::vector<std::string>& texts);

    // The longest text that occurs at `bytes[at]` and ends at or before `limit`, or kNone.
    // Memory is read up to `readable` (>= limit) only. The bytes compared are added to
    // `examined`. Inlined: the prefix kernel asks at nearly every character.
    [[gnu::always_inline]] Found LongestAt(const unsigned char* bytes, std::size_t at,
                                           std::size_t limit, std::size_t readable,
                                           std::size_t& examined) const {
        if (!may_start_[bytes[at]]) {
            ++examined;
            return {};
        }
        const std::size_t room = limit - at;
        Head word;
        if (readable - at >= sizeof word) [[likely]] {
            std::memcpy(&word, bytes + at, sizeof word);
        } else {
            std::memcpy(&word, bytes + at, readable - at);
        }
        return LongestIn(word, bytes + at, room, examined);
    }

    class Probe;
    // What the probe reads, copied out for a loop that writes bytes as it goes: the
    // compiler could not otherwise keep the tables' places in registers across those
    // writes.
    Probe ProbeForLoop() const;

  private:
    // Sixteen bytes as they lie in memory, the rest zero where fewer.
    struct Head {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
    };
    // A text as its bucket compares it: its first sixteen bytes (fewer for a shorter one) and
    // the rest in tails_.
    struct Entry {
        Head head;
        std::uint32_t length = 0;
        std::int32_t text = kNone;
        std::uint32_t tail = 0;  // where bytes 16 and on lie in tails_
    };
    // One bucket of a table: entries_[begin, end). The first, the longest text, has its head
    // here too, so that a position that finds it reads one aligned 32 bytes, never two cache
    // lines, besides the key.
    // An empty slot's length is more than any room, so that its head never matches.
    struct alignas(32) Slot {
        Head head;
        std::uint32_t length = ~std::uint32_t{0};
        std::int32_t text = kNone;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };
    // Open addressing, a power of two: the keys probed lie apart from their slots, sixteen to
    // a line, and a key no bucket has (`empty_key`) marks where a probe ends.
    struct Table {
        std::vector<std::uint32_t> keys;
        std::vector<Slot> slots;
        std::uint32_t empty_key = 0;
        unsigned shift = 32;
        // The bucket under `key`, or none.
        const Slot* Find(std::uint32_t key) const {
            const std::size_t mask = keys.size() - 1;
            for (std::size_t i = Hash(key);; i = (i + 1) & mask) {
                const std::uint32_t here = keys[i];
                if (here == key) {
                    // The empty key read from the content lands on an empty slot.
                    return slots[i].begin != slots[i].end ? &slots[i] : nullptr;
                }
                if (here == empty_key) {
                    return nullptr;
                }
            }
        }
        std::size_t Hash(std::uint32_t key) const {
            return static_cast<std::uint32_t>(key * 0x9E3779B1u) >> shift;
        }
    };
    static constexpr std::size_t kKeyBytes = 4;

    friend class Probe;
    // The same as LongestAt and LongestIn, called rather than inlined where they are rare.
    Found LongestAtApart(const unsigned char* bytes, std::size_t at, std::size_t limit,
                         std::size_t readable, std::size_t& examined) const;
    Found LongestInApart(const Head& word, const unsigned char* at, std::size_t room,
                         std::size_t& examined) const;
    // LongestIn once the probe has found the bucket `slot`, for room of kKeyBytes or more.
    Found LongestInSlotApart(const Slot& slot, const Head& word, const unsigned char* at,
                             std::size_t room, std::size_t& examined) const;

    // Bytes probed count once, however many tables look at them.
    [[gnu::always_inline]] Found LongestIn(const Head& word, const unsigned char* at,
                                           std::size_t room, std::size_t& examined) const {
        std::size_t probed = 1;
        if (long_texts_ && room >= kKeyBytes) {
            probed = kKeyBytes;
            if (const Slot* slot = tables_[kKeyBytes].Find(FirstBytes(word))) {
                const Found found = LongestInBucket(*slot, word, at, room, examined);
                if (found.text != kNone) {
                    examined += probed;
                    return found;
                }
            }
        }
        if (short_texts_) {
            return LongestShort(word, room, probed, examined);
        }
        examined += probed;
        return {};
    }
    // The first text of the bucket, its longest, is the one most found.
    [[gnu::always_inline]] Found LongestInBucket(const Slot& slot, const Head& word,
                                                 const unsigned char* at, std::size_t room,
                                                 std::size_t& examined) const {
        if (Matches(slot.head, slot.length, word, room, examined) &&
            (slot.length <= sizeof(Head) || TailMatches(entries_[slot.begin], at, examined)))
            [[likely]] {
            return {slot.text, slot.length};
        }
        return LongestInRest(slot, word, at, room, examined);
    }
    Found LongestInRest(const Slot& slot, const Head& word, const unsigned char* at,
                        std::size_t room, std::size_t& examined) const;
    // Texts shorter than a key, when no longer one matched.
    Found LongestShort(const Head& word, std::size_t room, std::size_t probed,
                       std::size_t& examined) const;

    // The key's bytes are known equal; the rest is compared up to the first that differs, as
    // far as the head goes.
    bool Matches(const Head& head, std::uint32_t length, const Head& word, std::size_t room,
                 std::size_t& examined) const {
        if (length > room) {
            return false;
        }
        const Head& mask = head_masks_[std::min<std::size_t>(length, sizeof(Head))];
        const std::uint64_t low = (word.low ^ head.low) & mask.low;
        const std::uint64_t high = (word.high ^ head.high) & mask.high;
        if ((low | high) != 0) {
            examined +=
                (low != 0 ? FirstDifferingByte(low) : 8 + FirstDifferingByte(high)) + 1 - kKeyBytes;
            return false;
        }
        if (length <= sizeof(Head)) {
            examined += length - kKeyBytes;
        }
        return true;
    }
    bool TailMatches(const Entry& entry, const unsigned char* at, std::size_t& examined) const;

    static std::uint32_t EmptyKey(const std::map<std::uint32_t, std::vector<std::int32_t>>& keys);
    // The word's first four bytes as they lie in memory, whatever the byte order.
    static Head HeadOf(const char* bytes, std::size_t count);
    static Head MaskOf(std::size_t count);
    static std::uint32_t FirstBytes(const Head& word) {
        std::uint32_t key;
        std::memcpy(&key, &word.low, sizeof key);
        return key;
    }
    static std::size_t FirstDifferingByte(std::uint64_t differ) {
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                   : std::countl_zero(differ);
        return static_cast<std::size_t>(bit) / 8;
    }

    bool may_start_[256] = {};                 // some text begins with the byte
    bool long_texts_ = false;                  // some text has kKeyBytes or more
    bool short_lengths_[kKeyBytes] = {};       // some text has this length (below kKeyBytes)
    bool short_texts_ = false;                 // some text has fewer than kKeyBytes
    std::uint32_t key_masks_[kKeyBytes] = {};  // a key's first bytes, by their count
    Head head_masks_[sizeof(Head) + 1];        // a head's first bytes, by their count
    Table tables_[kKeyBytes + 1];  // by key length: texts that long, or longer for the last
    std::vector<Entry> entries_;
    std::string tails_;
};

// LongestAt as a loop asks it, text after text: the common answers (a byte no text starts
// with, a key no text has, the bucket's longest text) are given here, from copies of the
// tables' places that the loop keeps in registers; every other case goes to PrefixTexts,
// which gives the same answer for them all.
class PrefixTexts::Probe {
  public:
    explicit Probe(const PrefixTexts& texts)
        : texts_(texts),
          keys_(texts.tables_[kKeyBytes].keys.data()),
          slots_(texts.tables_[kKeyBytes].slots.data()),
          head_masks_(texts.head_masks_),
          may_start_(texts.may_start_),
          empty_key_(texts.tables_[kKeyBytes].empty_key),
          shift_(texts.tables_[kKeyBytes].shift),
          last_slot_(texts.tables_[kKeyBytes].keys.size() - 1),
          quick_(texts.long_texts_),
          quick_miss_(texts.long_texts_ && !texts.short_texts_) {}

    [[gnu::always_inline]] Found LongestAt(const unsigned char* bytes, std::size_t at,
                                           std::size_t limit, std::size_t readable,
                                           std::size_t& examined) const {
        if (!may_start_[bytes[at]]) {
            ++examined;
            return {};
        }
        if (!quick_ || readable - at < sizeof(Head)) [[unlikely]] {
            return texts_.LongestAtApart(bytes, at, limit, readable, examined);
        }
        // The key is read on its own, so that the probe need not wait for the rest.
        std::uint32_t key;
        std::memcpy(&key, bytes + at, sizeof key);
        std::size_t index = static_cast<std::uint32_t>(key * 0x9E3779B1u) >> shift_;
        std::uint32_t here = keys_[index];
        // A key no text has lands on another's slot as often as slots are taken.
        while (here != key && here != empty_key_) {
            index = (index + 1) & last_slot_;
            here = keys_[index];
        }
        Head word;
        std::memcpy(&word.low, bytes + at, sizeof word.low);
        std::memcpy(&word.high, bytes + at + sizeof word.low, sizeof word.high);
        const std::size_t room = limit - at;
        if (here == key) [[likely]] {
            const Slot& slot = slots_[index];
            if (slot.length <= std::min(room, sizeof(Head)) &&
                EqualBytes(bytes + at, slot.head) >= slot.length) [[likely]] {
                examined += slot.length;
                return {slot.text, slot.length};
            }
            if (room >= kKeyBytes) {
                return texts_.LongestInSlotApart(slot, word, bytes + at, room, examined);
            }
        } else if (quick_miss_) {
            examined += kKeyBytes;
            return {};
        }
        return texts_.LongestInApart(word, bytes + at, room, examined);
    }

  private:
    // How many of the sixteen bytes at `at` are equal to the head's, from the first on.
    static std::size_t EqualBytes(const unsigned char* at, const Head& head) {
#if defined(__SSE2__)
        // One comparison of all sixteen, with no mask to load for the text's length.
        const __m128i equal =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(&head)));
        const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(equal));
        return static_cast<std::size_t>(std::countr_zero(differ));
#else
        Head word;
        std::memcpy(&word, at, sizeof word);
        const std::uint64_t low = word.low ^ head.low;
        const std::uint64_t high = word.high ^ head.high;
        return low != 0 ? FirstDifferingByte(low)
                        : (high != 0 ? 8 + FirstDifferingByte(high) : sizeof(Head));
#endif
    }

    const PrefixTexts& texts_;
    const std::uint32_t* keys_;
    const Slot* slots_;
    const Head* head_masks_;
    const bool* may_start_;
    std::uint32_t empty_key_;
    unsigned shift_;
    std::size_t last_slot_;
    bool quick_;       // some text has kKeyBytes or more
    bool quick_miss_;  // and none fewer: a key no bucket has is no text
};

inline PrefixTexts::Probe PrefixTexts::ProbeForLoop() const {
    return Probe(*this);
}

}  // namespace quorvex
