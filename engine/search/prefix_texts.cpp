/*
 * Builds the hash tables over the search texts and answers the lookups that go past a bucket's
 * first text. The constructor groups texts by the length of their key, one to four bytes, and by
 * the key itself, then lays each group out as one run of entries_, longest first, with bytes past
 * the sixteenth in tails_. A lookup tries the four-byte bucket, then the shorter texts from three
 * bytes down to one.
 */
#include "search/prefix_texts.h"

#include <algorithm>
#include <map>

namespace quorvex {

// The first `count` bytes of `bytes` (up to sixteen), the rest zero.
PrefixTexts::Head PrefixTexts::HeadOf(const char* bytes, std::size_t count) {
    Head head;
    std::memcpy(&head, bytes, std::min(count, sizeof head));
    return head;
}

PrefixTexts::Head PrefixTexts::MaskOf(std::size_t count) {
    unsigned char ones[sizeof(Head)] = {};
    std::fill_n(ones, std::min(count, sizeof ones), 0xFF);
    Head mask;
    std::memcpy(&mask, ones, sizeof mask);
    return mask;
}

PrefixTexts::PrefixTexts(const std::vector<std::string>& texts) {
    for (std::size_t length = 0; length < kKeyBytes; ++length) {
        std::memset(&key_masks_[length], 0xFF, length);
    }
    for (std::size_t length = 0; length <= sizeof(Head); ++length) {
        head_masks_[length] = MaskOf(length);
    }
    // By key length, then key: the texts in the order given.
    std::map<std::uint32_t, std::vector<std::int32_t>> buckets[kKeyBytes + 1];
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const std::string& text = texts[index];
        if (text.empty()) {
            continue;
        }
        may_start_[static_cast<unsigned char>(text[0])] = true;
        // "catalog" goes to table 4 under "cata", "cat" to table 3 with a zero last byte, the form
        // the masked key has in LongestShort.
        const std::size_t key_length = std::min(text.size(), kKeyBytes);
        if (key_length < kKeyBytes) {
            short_lengths_[key_length] = true;
            short_texts_ = true;
        } else {
            long_texts_ = true;
        }
        const std::uint32_t key = FirstBytes(HeadOf(text.data(), key_length));
        buckets[key_length][key].push_back(static_cast<std::int32_t>(index));
    }
    for (std::size_t key_length = 1; key_length <= kKeyBytes; ++key_length) {
        Table& table = tables_[key_length];
        // At least twice as many places as keys, so a probe always reaches an empty one. With 20
        // keys the size goes 16, 32, 64 and the shift is 32 - 6 = 26, leaving a hash of six bits,
        // 0 to 63. A length no text has still gets a table, since Probe reads the last one's
        // places in any case.
        std::size_t size = 16;
        while (size < 2 * buckets[key_length].size()) {
            size *= 2;
        }
        table.empty_key = EmptyKey(buckets[key_length]);
        table.keys.assign(size, table.empty_key);
        table.slots.assign(size, Slot{});
        table.shift = 32 - static_cast<unsigned>(std::countr_zero(size));
        for (auto& [key, members] : buckets[key_length]) {
            // Longest first; stable, so of equal texts the first given is tried first.
            std::stable_sort(members.begin(), members.end(), [&](std::int32_t a, std::int32_t b) {
                return texts[a].size() > texts[b].size();
            });
            std::size_t i = table.Hash(key);
            while (table.keys[i] != table.empty_key) {
                i = (i + 1) & (size - 1);
            }
            table.keys[i] = key;
            Slot& slot = table.slots[i];
            // Kept as offsets, as entries_ and tails_ may move while they grow.
            slot.begin = static_cast<std::uint32_t>(entries_.size());
            for (const std::int32_t member : members) {
                const std::string& text = texts[member];
                entries_.push_back({HeadOf(text.data(), text.size()),
                                    static_cast<std::uint32_t>(text.size()), member,
                                    static_cast<std::uint32_t>(tails_.size())});
                // A text of 20 bytes leaves four here; for one of sixteen or fewer the offset is
                // not read.
                if (text.size() > sizeof(Head)) {
                    tails_.append(text, sizeof(Head));
                }
            }
            slot.end = static_cast<std::uint32_t>(entries_.size());
            const Entry& first = entries_[slot.begin];
            slot.head = first.head;
            slot.length = first.length;
            slot.text = first.text;
        }
    }
}

// Keys of fewer bytes than kKeyBytes leave the last zero, so all ones is never one of them;
// of four, some value below it is free, there being fewer keys than values.
std::uint32_t PrefixTexts::EmptyKey(
    const std::map<std::uint32_t, std::vector<std::int32_t>>& keys) {
    // A text that starts with four 0xFF bytes takes this value, and the search then steps down to
    // 0xFFFFFFFE.
    std::uint32_t empty = ~std::uint32_t{0};
    while (keys.contains(empty)) {
        --empty;
    }
    return empty;
}

PrefixTexts::Found PrefixTexts::LongestInRest(const Slot& slot, const Head& word,
                                              const unsigned char* at, std::size_t room,
                                              std::size_t& examined) const {
    // LongestInBucket has already tried the first entry. The rest run from long to short, so the
    // first match is the longest. Matches refuses a text longer than `room` before TailMatches
    // reads on.
    for (std::uint32_t i = slot.begin + 1; i < slot.end; ++i) {
        const Entry& entry = entries_[i];
        if (Matches(entry.head, entry.length, word, room, examined) &&
            (entry.length <= sizeof(Head) || TailMatches(entry, at, examined))) {
            return {entry.text, entry.length};
        }
    }
    return {};
}

PrefixTexts::Found PrefixTexts::LongestShort(const Head& word, std::size_t room, std::size_t probed,
                                             std::size_t& examined) const {
    for (std::size_t length = kKeyBytes - 1; length > 0; --length) {
        // Room is tested as well as the key, because the word can hold bytes past the limit, or
        // zeros past the readable end. With "catx" the mask for 3 leaves "cat"; a hit there needs
        // no further comparison, as the key is the whole text.
        if (short_lengths_[length] && room >= length) {
            probed = std::max(probed, length);
            if (const Slot* slot = tables_[length].Find(FirstBytes(word) & key_masks_[length])) {
                examined += probed;
                return {slot->text, slot->length};
            }
        }
    }
    examined += probed;
    return {};
}

PrefixTexts::Found PrefixTexts::LongestAtApart(const unsigned char* bytes, std::size_t at,
                                               std::size_t limit, std::size_t readable,
                                               std::size_t& examined) const {
    return LongestAt(bytes, at, limit, readable, examined);
}

PrefixTexts::Found PrefixTexts::LongestInApart(const Head& word, const unsigned char* at,
                                               std::size_t room, std::size_t& examined) const {
    return LongestIn(word, at, room, examined);
}

PrefixTexts::Found PrefixTexts::LongestInSlotApart(const Slot& slot, const Head& word,
                                                   const unsigned char* at, std::size_t room,
                                                   std::size_t& examined) const {
    // Probe's quick test also fails for a first text over sixteen bytes, so that text is compared
    // again here.
    const Found found = LongestInBucket(slot, word, at, room, examined);
    if (found.text != kNone) {
        examined += kKeyBytes;
        return found;
    }
    if (short_texts_) {
        return LongestShort(word, room, kKeyBytes, examined);
    }
    examined += kKeyBytes;
    return {};
}

bool PrefixTexts::TailMatches(const Entry& entry, const unsigned char* at,
                              std::size_t& examined) const {
    const auto* tail = reinterpret_cast<const unsigned char*>(tails_.data()) + entry.tail;
    // For a text over sixteen bytes Matches counts nothing when the head is equal, so the head's
    // twelve bytes past the key are added here and the key's four by the caller: a full match of
    // 20 bytes counts 12 + 4 + 4 = 20.
    examined += sizeof(Head) - kKeyBytes;
    for (std::size_t i = sizeof(Head); i < entry.length; ++i) {
        ++examined;
        if (at[i] != tail[i - sizeof(Head)]) {
            return false;
        }
    }
    return true;
}

}  // namespace quorvex
