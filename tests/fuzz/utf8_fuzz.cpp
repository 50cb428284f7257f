// libFuzzer target: the UTF-8 validator against the plain reference, with the input fed in
// pieces whose size is the input's first byte, through Feed and through each kernel; and
// the recognition of unmarked content (the scoring of both readings included), whose
// verdict must not depend on the pieces and which calls only well-formed UTF-8 UTF-8.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reference_utf8.h"
#include "text/code_page.h"
#include "text/encoding_recognition.h"
#include "text/utf8_validation.h"
#include "text/utf8_validation_kernels.h"

namespace {

using Feed = bool (*)(quorvex::Utf8Validator& validator, std::string_view bytes);

const Feed kFeeds[] = {
    [](quorvex::Utf8Validator& validator, std::string_view bytes) { return validator.Feed(bytes); },
    &quorvex::Utf8ValidatorKernels::FeedBytewise,
#if defined(__SSE2__)
    &quorvex::Utf8ValidatorKernels::FeedSse2,
    &quorvex::Utf8ValidatorKernels::FeedSsse3,
#endif
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 32;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool expected = quorvex::testing::ReferenceIsWellFormedUtf8(bytes);
    for (const Feed feed : kFeeds) {
        quorvex::Utf8Validator validator;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            feed(validator, bytes.substr(at, piece));
        }
        if (validator.Finish() != expected) {
            std::abort();
        }
    }
    static const quorvex::CodePage gbk = quorvex::CodePage::Open("936");
    quorvex::UnmarkedRecognition whole(quorvex::UnmarkedText::Detect, &gbk);
    quorvex::UnmarkedRecognition in_pieces(quorvex::UnmarkedText::Detect, &gbk);
    whole.Feed(bytes);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        in_pieces.Feed(bytes.substr(at, piece));
    }
    const quorvex::UnmarkedVerdict verdict = whole.Verdict();
    const quorvex::UnmarkedVerdict pieced = in_pieces.Verdict();
    if (verdict.kind != pieced.kind || verdict.close_call != pieced.close_call ||
        (verdict.kind == quorvex::ekUtf8 && !expected)) {
        std::abort();
    }
    return 0;
}
