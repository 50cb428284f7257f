/*
 * Keeps a running offset into the file and checks each produced piece against the bytes there.
 */
#include "pump/same_content.h"

#include <cstring>

#include "files/file_io.h"

namespace quorvex {

void SameContent::Compare(std::string_view produced) {
    if (!same_ || produced.empty()) {
        return;
    }
    // While same_ holds, compared_ never exceeds size_, so the subtraction cannot wrap.
    if (produced.size() > size_ - compared_) {
        same_ = false;
        return;
    }
    original_.resize(produced.size());
    same_ = ReadExactlyAt(fd_, original_.data(), produced.size(), static_cast<off_t>(compared_)) &&
            std::memcmp(original_.data(), produced.data(), produced.size()) == 0;
    compared_ += produced.size();
}

}  // namespace quorvex
