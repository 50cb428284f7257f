#include "matcher.h"

#include <cstring>
#include <vector>

#include "byte_search.h"
#include "large_buffer.h"
#include "lead_run.h"

namespace quorvex {
namespace {

std::size_t ByteCutOff(const std::string& content) {
    const void* zero = std::memchr(content.data(), 0, content.size());
    return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - content.data())
                : content.size();
}

std::size_t UnitCutOff(const std::string& content) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
    std::size_t whole_units_end = content.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < whole_units_end; i += 2) {
        if ((bytes[i] | bytes[i + 1]) == 0) {
            return i;
        }
    }
    return content.size();
}

// Accepts every position.
struct AnyPosition {
    void Resume(std::size_t) {}
    bool operator()(std::size_t) { return true; }
};

// Accepts even offsets only.
struct WholeUnits {
    void Resume(std::size_t) {}
    bool operator()(std::size_t position) { return position % 2 == 0; }
};

// The double-byte check. Positions are asked for in increasing order, so the length of the
// lead-byte run before the last position asked for is kept, and each byte is looked at by
// the backward scan at most once between two replacements.
class NotSecondByte {
  public:
    NotSecondByte(const std::string& content, const LeadByteSet& lead, MatchWork& work)
        : bytes_(reinterpret_cast<const unsigned char*>(content.data())),
          scanner_(lead),
          work_(work) {}

    void Resume(std::size_t resume_point) {
        known_ = resume_point;
        run_at_known_ = 0;
    }

    bool operator()(std::size_t position) {
        std::size_t start = scanner_.RunStart(bytes_, known_, position);
        work_.bytes_examined += position - start;
        std::size_t run = start == known_ ? run_at_known_ + (position - known_) : position - start;
        known_ = position;
        run_at_known_ = run;
        return run % 2 == 0;
    }

  private:
    const unsigned char* bytes_;
    LeadRunScanner scanner_;
    MatchWork& work_;
    std::size_t known_ = 0;
    std::size_t run_at_known_ = 0;
};

// border[k]: length of the longest proper border of the first k bytes of the pattern.
std::vector<std::size_t> BorderTable(std::string_view pattern) {
    std::vector<std::size_t> border(pattern.size() + 1, 0);
    std::size_t length = 0;
    for (std::size_t i = 1; i < pattern.size(); ++i) {
        while (length > 0 && pattern[i] != pattern[length]) {
            length = border[length];
        }
        if (pattern[i] == pattern[length]) {
            ++length;
        }
        border[i + 1] = length;
    }
    return border;
}

// Builds the result behind the search. A replacement no longer than the search text is
// written into the content itself, behind the point the search has reached; a longer one
// goes to a new buffer.
class ResultWriter {
  public:
    ResultWriter(std::string& content, std::string_view replacement, std::size_t find_length)
        : content_(content),
          replacement_(replacement),
          in_place_(replacement.size() <= find_length) {}

    // Keeps the bytes from the last resume point up to `position`, then the replacement.
    void Replace(std::size_t resume, std::size_t position) {
        const std::size_t kept = position - resume;
        if (in_place_) {
            char* data = content_.data();
            if (written_ != resume) {
                std::memmove(data + written_, data + resume, kept);
            }
            std::memcpy(data + written_ + kept, replacement_.data(), replacement_.size());
        } else {
            if (out_.capacity() == 0) {
                ReserveLarge(out_, content_.size() + content_.size() / 8);
            }
            out_.append(content_, resume, kept);
            out_.append(replacement_);
        }
        written_ += kept + replacement_.size();
    }

    void Finish(std::size_t resume) {
        const std::size_t rest = content_.size() - resume;
        if (!in_place_) {
            out_.append(content_, resume, rest);
            content_ = std::move(out_);
            return;
        }
        if (written_ != resume) {
            std::memmove(content_.data() + written_, content_.data() + resume, rest);
            content_.resize(written_ + rest);
        }
    }

  private:
    std::string& content_;
    std::string_view replacement_;
    const bool in_place_;
    std::size_t written_ = 0;
    std::string out_;
};

class Replacer {
  public:
    Replacer(std::string& content, std::string_view find, std::string_view replacement,
             std::size_t cut_off, MatchWork& work)
        : content_(content),
          find_(find),
          end_(cut_off),
          work_(work),
          searcher_(find),
          writer_(content, replacement, find.size()) {}

    template <class Accept>
    std::size_t Run(Accept accept) {
        accept.Resume(0);
        std::size_t from = 0;
        while (from + find_.size() <= end_) {
            std::size_t position = searcher_.Find(content_.data(), from, end_);
            if (position == ByteSearcher::kNotFound) {
                break;
            }
            if (accept(position)) {
                Replace(position, accept);
                from = resume_;
            } else {
                from = ContinueAfterRejection(position, accept);
            }
        }
        work_.bytes_examined += searcher_.Work();
        if (count_ > 0) {
            writer_.Finish(resume_);
        }
        return count_;
    }

  private:
    template <class Accept>
    void Replace(std::size_t position, Accept& accept) {
        writer_.Replace(resume_, position);
        resume_ = position + find_.size();
        ++count_;
        accept.Resume(resume_);
    }

    // Later occurrences may overlap a rejected one. A fresh search from the next byte would
    // compare the overlapping bytes again (quadratic for a long periodic search text), so
    // the bytes after it are fed through the border table until no partial occurrence is
    // pending; returns where the plain search goes on.
    template <class Accept>
    std::size_t ContinueAfterRejection(std::size_t rejected, Accept& accept) {
        if (border_.empty()) {
            border_ = BorderTable(find_);
        }
        const std::size_t length = find_.size();
        std::size_t state = border_[length];
        std::size_t next = rejected + length;
        while (state > 0 && next < end_) {
            const char byte = content_[next++];
            while (state > 0 && byte != find_[state]) {
                state = border_[state];
                ++work_.bytes_examined;
            }
            if (byte == find_[state]) {
                ++state;
            }
            ++work_.bytes_examined;
            if (state == length) {
                if (accept(next - length)) {
                    Replace(next - length, accept);
                    return resume_;
                }
                state = border_[length];
            }
        }
        return next;
    }

    std::string& content_;
    std::string_view find_;
    const std::size_t end_;
    MatchWork& work_;
    ByteSearcher searcher_;
    ResultWriter writer_;
    std::vector<std::size_t> border_;
    std::size_t resume_ = 0;
    std::size_t count_ = 0;
};

}  // namespace

std::size_t ReplaceAll(std::string& content, std::string_view find, std::string_view replacement,
                       const MatchRule& rule, MatchWork* work) {
    if (find.empty() || content.empty()) {
        return 0;
    }
    MatchWork ignored;
    MatchWork& counter = work ? *work : ignored;
    const bool units = rule.units == MatchRule::Units::Utf16Units;
    Replacer replacer(content, find, replacement, units ? UnitCutOff(content) : ByteCutOff(content),
                      counter);
    if (units) {
        return replacer.Run(WholeUnits{});
    }
    if (rule.lead_bytes != nullptr) {
        return replacer.Run(NotSecondByte(content, *rule.lead_bytes, counter));
    }
    return replacer.Run(AnyPosition{});
}

}  // namespace quorvex
