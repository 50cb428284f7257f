#pragma once

#include <QRegularExpression>
#include <QString>
#include <optional>
#include <vector>

// Which files the import dialog lists, as typed in its file name field the way a platform
// file dialog takes it: wildcard patterns, "*" for any run of characters and "?" for one,
// several separated by ";" or each in double quotes ("*.txt;*.srt", "\"*.txt\" \"*.srt\"").
// "*.*" and "*" list every file, also one without a dot. Folders are always listed, so that
// the filter can be carried into them.
class ImportNameFilter {
  public:
    // Every file.
    ImportNameFilter() = default;

    // The filter the field's text stands for; none when the text names files instead
    // (nothing in it is a wildcard).
    static std::optional<ImportNameFilter> FromTyped(const QString& text);

    bool ListsEverything() const { return patterns_.empty(); }
    // Whether a file shown as `name` is listed. Letters match in either case, as in the
    // dialogs of the system these files mostly come from: "*.txt" lists "A.TXT".
    bool Lists(const QString& name) const;

  private:
    std::vector<QRegularExpression> patterns_;
};
