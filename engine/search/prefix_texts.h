#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
    // `examined`.
    Found LongestAt(const unsigned char* bytes, std::size_t at, std::size_t limit,
                    std::size_t readable, std::size_t& examined) const {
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
    // One bucket of a table: entries_[begin, end), under its key. The first, the longest
    // text, is kept here too: most positions that find a text find it, one load sooner.
    struct Slot {
        Entry first;
        std::uint32_t key = 0;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };
    struct Table {
        std::vector<Slot> slots;  // open addressing, a power of two
        unsigned shift = 32;
        const Slot* Find(std::uint32_t key) const {
            for (std::size_t i = Hash(key);; i = (i + 1) & (slots.size() - 1)) {
                const Slot& slot = slots[i];
                if (slot.begin == slot.end || slot.key == key) {
                    return &slot;
                }
            }
        }
        std::size_t Hash(std::uint32_t key) const {
            return static_cast<std::uint32_t>(key * 0x9E3779B1u) >> shift;
        }
    };
    static constexpr std::size_t kKeyBytes = 4;

    // Bytes probed count once, however many tables look at them.
    Found LongestIn(const Head& word, const unsigned char* at, std::size_t room,
                    std::size_t& examined) const {
        std::size_t probed = 1;
        if (long_texts_ && room >= kKeyBytes) {
            probed = kKeyBytes;
            const Slot& slot = *tables_[kKeyBytes].Find(FirstBytes(word));
            if (slot.begin != slot.end && Matches(slot.first, word, at, room, examined)) {
                examined += probed;
                return {slot.first.text, slot.first.length};
            }
            for (std::uint32_t i = slot.begin + 1; i < slot.end; ++i) {
                if (Matches(entries_[i], word, at, room, examined)) {
                    examined += probed;
                    return {entries_[i].text, entries_[i].length};
                }
            }
        }
        for (std::size_t length = kKeyBytes - 1; length > 0; --length) {
            if (short_lengths_[length] && room >= length) {
                probed = std::max(probed, length);
                const Slot& slot = *tables_[length].Find(FirstBytes(word) & key_masks_[length]);
                if (slot.begin != slot.end) {
                    examined += probed;
                    return {slot.first.text, slot.first.length};
                }
            }
        }
        examined += probed;
        return {};
    }

    // The key's bytes are known equal; the rest is compared up to the first that differs.
    bool Matches(const Entry& entry, const Head& word, const unsigned char* at, std::size_t room,
                 std::size_t& examined) const {
        if (entry.length > room) {
            return false;
        }
        const Head& mask = head_masks_[std::min<std::size_t>(entry.length, sizeof(Head))];
        const std::uint64_t low = (word.low ^ entry.head.low) & mask.low;
        const std::uint64_t high = (word.high ^ entry.head.high) & mask.high;
        if ((low | high) != 0) {
            examined +=
                (low != 0 ? FirstDifferingByte(low) : 8 + FirstDifferingByte(high)) + 1 - kKeyBytes;
            return false;
        }
        if (entry.length <= sizeof(Head)) {
            examined += entry.length - kKeyBytes;
            return true;
        }
        return TailMatches(entry, at, examined);
    }
    bool TailMatches(const Entry& entry, const unsigned char* at, std::size_t& examined) const;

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
    std::uint32_t key_masks_[kKeyBytes] = {};  // a key's first bytes, by their count
    Head head_masks_[sizeof(Head) + 1];        // a head's first bytes, by their count
    Table tables_[kKeyBytes + 1];  // by key length: texts that long, or longer for the last
    std::vector<Entry> entries_;
    std::string tails_;
};

}  // namespace quorvex
