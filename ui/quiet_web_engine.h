#pragma once

#include <string_view>

// The web engine behind the banner strip writes its configuration, the page's console
// messages and passing GPU trouble to standard error at every start; none of it concerns
// the user. Unless QUORVEX_DEBUG=1, that is kept quiet: Qt's logging rules switch those
// categories off (rules from the environment, QT_LOGGING_RULES, still win) and Chromium
// logs only fatal errors (unless QTWEBENGINE_CHROMIUM_FLAGS sets a level). Call before the
// application object is made. Returns whether it did (false when debugging).
bool QuietWebEngineUnlessDebugging();

// A line the web engine's sandboxed helper processes write that says nothing to the user:
// fontconfig, which they cannot reach inside the sandbox and do not need (the browser
// process gives them their fonts).
bool IsWebEngineNoise(std::string_view line);
