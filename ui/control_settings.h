#pragma once

#include "pump/file_steps.h"

class QComboBox;
class QLineEdit;

// What the window's controls ask of a run: the search and replacement texts the edit boxes
// hold, matched as `match` says, and the export format the drop-down shows. Read on the
// window's thread as a run begins; the controls take no input while it goes.
quorvex::ConversionSettings ControlSettings(const QLineEdit& find, const QLineEdit& replacement,
                                            const QComboBox& format,
                                            const quorvex::MatchOptions& match);
