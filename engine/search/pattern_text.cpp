#include "search/pattern_text.h"

#include <unicode/utf8.h>

#include <cstring>

#include "search/pattern_errors.h"
#include "text/code_page.h"
#include "text/code_page_tables.h"

namespace quorvex {
namespace {

constexpr char kNoText = '\xFF';

void DropFront(ByteBuffer& buffer, std::size_t count) {
    const std::size_t rest = buffer.size() - count;
    if (count > 0 && rest > 0) {
        std::memmove(buffer.data(), buffer.data() + count, rest);
    }
    buffer.resize(rest);
}

// How many bytes at the end of `bytes` begin a UTF-8 sequence they do not finish.
std::size_t CutSequenceLength(std::string_view bytes) {
    const std::size_t look = std::min<std::size_t>(bytes.size(), 3);
    for (std::size_t back = 1; back <= look; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: its lead is further back
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

std::uint16_t UnitAt(const char* p, bool big_endian) {
    const auto first = static_cast<unsigned char>(p[0]);
    const auto second = static_cast<unsigned char>(p[1]);
    return big_endian ? static_cast<std::uint16_t>(first << 8 | second)
                      : static_cast<std::uint16_t>(second << 8 | first);
}

void PutUnit(std::uint16_t unit, bool big_endian, std::string& out) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out.push_back(big_endian ? high : low);
    out.push_back(big_endian ? low : high);
}

}  // namespace

PatternText::PatternText(const Encoding& encoding) : form_(encoding.BytesForm()) {
    if (form_ == Encoding::Form::CodePage) {
        tables_ = &encoding.page->Tables();
    }
}

std::optional<std::string> PatternText::Add(std::string_view bytes, bool last) {
    std::string joined;
    if (!waiting_.empty()) {
        joined = std::move(waiting_);
        joined.append(bytes);
        waiting_.clear();
        bytes = joined;
    }
    std::size_t stop = std::string_view::npos;
    switch (form_) {
        case Encoding::Form::Utf8:
            stop = AddUtf8(bytes, last);
            break;
        case Encoding::Form::CodePage:
            stop = AddCodePage(bytes, last);
            break;
        case Encoding::Form::Utf16LE:
        case Encoding::Form::Utf16BE:
            stop = AddUtf16(bytes, last);
            break;
    }
    if (stop == std::string_view::npos) {
        return std::nullopt;
    }
    waiting_.clear();
    return std::string(bytes.substr(stop));
}

// A sequence cut off waits, so that the character it begins can still be matched whole.
std::size_t PatternText::AddUtf8(std::string_view bytes, bool last) {
    const std::size_t stop = bytes.find('\0');
    if (stop != std::string_view::npos) {
        text_.append(bytes.substr(0, stop));
        return stop;
    }
    std::size_t cut = last ? 0 : CutSequenceLength(bytes);
    // A carriage return at the end may be half of a line break (see HoldBackCarriageReturn).
    if (!last && bytes.size() > cut && bytes[bytes.size() - cut - 1] == '\r') {
        ++cut;
    }
    text_.append(bytes.substr(0, bytes.size() - cut));
    waiting_.assign(bytes.substr(bytes.size() - cut));
    return std::string_view::npos;
}

// Room for the most `bytes` of content can decode to: five bytes of text and one length a
// byte (a code page's character may be two code points).
void PatternText::MakeRoom(std::size_t bytes) {
    text_end_ = text_.RoomAfter(5 * bytes + 8);
    text_begin_ = text_end_;
    lengths_end_ = lengths_.RoomAfter(bytes + 8);
    lengths_begin_ = lengths_end_;
}

void PatternText::CountWritten() {
    text_.Extend(static_cast<std::size_t>(text_end_ - text_begin_));
    lengths_.Extend(static_cast<std::size_t>(lengths_end_ - lengths_begin_));
}

void PatternText::PutNoText(std::size_t source_length) {
    for (std::size_t i = 0; i < source_length; ++i) {
        Put(&kNoText, 1, 1);
    }
}

void PatternText::PutCodePoint(char32_t code_point, std::size_t source_length) {
    char utf8[U8_MAX_LENGTH];
    std::int32_t length = 0;
    // Decoded code points are never surrogates or past U+10FFFF: U8_APPEND_UNSAFE is safe.
    U8_APPEND_UNSAFE(utf8, length, code_point);
    Put(utf8, static_cast<std::size_t>(length), source_length);
}

// A run of ASCII, which the code page decodes to itself, copied as it is: most text between
// hanzi is. Returns where the run ends (before a NUL, which ends the text).
std::size_t PatternText::PutAsciiRun(const unsigned char* p, std::size_t at, std::size_t size) {
    std::size_t end = at;
    while (end < size && p[end] < 0x80 && p[end] != 0) {
        ++end;
    }
    const std::size_t length = end - at;
    std::memcpy(text_end_, p + at, length);
    text_end_ += length;
    std::memset(lengths_end_, 0x11, length);
    lengths_end_ += length;
    return end;
}

std::size_t PatternText::AddCodePage(std::string_view bytes, bool last) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    const DecodedChar* singles = tables_->Singles();
    const std::uint8_t* lead_slots = tables_->LeadSlots();
    const DecodedChar* pairs = tables_->PairRows();
    source_.append(bytes);
    MakeRoom(size);
    std::size_t i = 0;
    std::size_t stop = std::string_view::npos;
    const bool ascii_as_is = tables_->AsciiIsIdentity();
    while (i < size) {
        if (p[i] == 0) {
            stop = i;
            break;
        }
        if (ascii_as_is && p[i] < 0x80) {
            i = PutAsciiRun(p, i, size);
            continue;
        }
        const std::uint8_t slot = lead_slots[p[i]];
        if (slot == CodePageTables::kNotLead || (i + 1 == size && last)) {
            const DecodedChar& single = singles[p[i]];
            single.undecodable ? PutNoText(1) : Put(single.utf8, single.length, 1);
            ++i;
            continue;
        }
        if (i + 1 == size) {
            break;
        }
        const DecodedChar& pair = pairs[std::size_t{slot} * 256 + p[i + 1]];
        if (pair.consumed == CodePageTables::kFourByteEntry && tables_->HasFourByteSequences()) {
            const FourByteDecoded four = tables_->DecodeFourByte(p + i, size - i, last);
            if (four.consumed == 0) {
                break;
            }
            four.undecodable ? PutNoText(four.consumed)
                             : PutCodePoint(four.code_point, four.consumed);
            i += four.consumed;
            continue;
        }
        pair.undecodable ? PutNoText(pair.consumed) : Put(pair.utf8, pair.length, pair.consumed);
        i += pair.consumed;
    }
    if (!last && stop == std::string_view::npos) {
        i -= HoldBackCarriageReturn();
    }
    CountWritten();
    waiting_.assign(bytes.substr(i));
    source_.resize(source_.size() - (size - i));
    return stop;
}

std::size_t PatternText::AddUtf16(std::string_view bytes, bool last) {
    const bool big_endian = form_ == Encoding::Form::Utf16BE;
    source_.append(bytes);
    MakeRoom(bytes.size());
    std::size_t i = 0;
    std::size_t stop = std::string_view::npos;
    while (i + 2 <= bytes.size()) {
        const std::uint16_t unit = UnitAt(bytes.data() + i, big_endian);
        if (unit == 0) {
            stop = i;
            break;
        }
        if (unit < 0xD800 || unit > 0xDFFF) {
            PutCodePoint(unit, 2);
            i += 2;
            continue;
        }
        if (unit <= 0xDBFF && i + 4 > bytes.size() && !last) {
            break;  // its second half is yet to come
        }
        const std::uint16_t next =
            i + 4 <= bytes.size() ? UnitAt(bytes.data() + i + 2, big_endian) : 0;
        if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            PutCodePoint(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (next - 0xDC00), 4);
            i += 4;
            continue;
        }
        PutNoText(2);
        i += 2;
    }
    if (last && stop == std::string_view::npos && i < bytes.size()) {
        PutNoText(1);
        ++i;
    }
    if (!last && stop == std::string_view::npos) {
        i -= HoldBackCarriageReturn();
    }
    CountWritten();
    waiting_.assign(bytes.substr(i));
    source_.resize(source_.size() - (bytes.size() - i));
    return stop;
}

// A carriage return that ends the text held may be the first half of a CR LF, which is one
// line break: ^ matches after it only where no line feed follows. PCRE2 cannot know that at
// the end of a subject, so it waits for the bytes after it. Returns its length in the
// content, to be given back to what waits.
std::size_t PatternText::HoldBackCarriageReturn() {
    if (text_end_ == text_begin_ || text_end_[-1] != '\r') {
        return 0;
    }
    --text_end_;
    --lengths_end_;
    return static_cast<unsigned char>(*lengths_end_) >> 4;
}

std::string_view PatternText::Settle(std::size_t to) {
    if (form_ == Encoding::Form::Utf8) {
        const std::string_view bytes = Text().substr(settled_, to - settled_);
        settled_ = to;
        return bytes;
    }
    const std::size_t from = source_at_;
    if (to == text_.size()) {
        // Everything held: no need to count the characters.
        source_at_ = source_.size();
        lengths_at_ = lengths_.size();
    } else {
        const auto* lengths = reinterpret_cast<const unsigned char*>(lengths_.data());
        std::size_t at = settled_;
        while (at < to) {
            at += lengths[lengths_at_] & 0x0F;
            source_at_ += lengths[lengths_at_] >> 4;
            ++lengths_at_;
        }
        if (at != to) {
            throw EPatternFailure(
                "A match begins or ends inside a character that is several in Unicode");
        }
    }
    settled_ = to;
    return source_.view().substr(from, source_at_ - from);
}

std::size_t PatternText::Forget(std::size_t from) {
    DropFront(text_, from);
    settled_ -= from;
    if (form_ != Encoding::Form::Utf8) {
        DropFront(source_, source_at_);
        DropFront(lengths_, lengths_at_);
        source_at_ = 0;
        lengths_at_ = 0;
    }
    return from;
}

void PatternText::Clear() {
    text_.clear();
    source_.clear();
    lengths_.clear();
    settled_ = source_at_ = lengths_at_ = 0;
    waiting_.clear();
}

bool PatternText::Encode(std::string_view utf8, std::string& out, char32_t& missing) const {
    if (form_ == Encoding::Form::Utf8) {
        out.append(utf8);
        return true;
    }
    const bool big_endian = form_ == Encoding::Form::Utf16BE;
    std::int32_t at = 0;
    const auto length = static_cast<std::int32_t>(utf8.size());
    while (at < length) {
        UChar32 c = 0;
        U8_NEXT(utf8.data(), at, length, c);
        if (c < 0) {
            missing = 0xFFFD;
            return false;
        }
        if (form_ != Encoding::Form::CodePage) {
            if (c >= 0x10000) {
                PutUnit(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)), big_endian,
                        out);
                PutUnit(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), big_endian,
                        out);
            } else {
                PutUnit(static_cast<std::uint16_t>(c), big_endian, out);
            }
            continue;
        }
        const EncodedChar encoded = tables_->Encode(static_cast<char32_t>(c));
        if (encoded.kind != EncodedKind::Exact || encoded.length == 0) {
            missing = static_cast<char32_t>(c);
            return false;
        }
        out.append(encoded.bytes, encoded.length);
    }
    return true;
}

}  // namespace quorvex
