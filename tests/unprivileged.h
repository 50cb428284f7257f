#pragma once

#include <string>

namespace quorvex::testing {

// Permission checks do not stop root. Tests of what a user may not do give their files to
// an ordinary user (when run as root) and run their checks in a child that drops to it.
void GiveToOrdinaryUser(const std::string& path);
// In a death-test child: become the ordinary user when running as root.
void BecomeOrdinaryUser();

}  // namespace quorvex::testing
