#pragma once

#include <optional>
#include <string>
#include <vector>

#include "walk/ignore_rule_list.h"

namespace quorvex {

// Which files a walk's globs select (see WalkOptions::globs), matched as the rules of an
// ignore file in the walked folder would be.
class GlobFilter {
  public:
    // Throws std::invalid_argument for a glob that holds a line break.
    explicit GlobFilter(const std::vector<std::string>& globs);

    // `path`: a file's path below the walked folder.
    bool Selects(const std::string& path) const;

  private:
    std::optional<IgnoreRuleList> rules_;
    bool only_leaving_out_ = false;
};

}  // namespace quorvex
