#pragma once

// What the window's run options ask of a conversion, beside how the texts are matched:
// "严格模式" refuses a file whose export would lose anything, as quorvex-cli --strict does;
// "出错时继续" lets a failing file be marked and the run go on with the next.
struct RunChoices {
    bool strict = false;
    bool keep_going = false;

    bool operator==(const RunChoices&) const = default;
};
