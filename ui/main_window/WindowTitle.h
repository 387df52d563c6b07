#pragma once
// The main window's title: "Tarvelo 2.4b", and the current file's name after
// it when there is one; an open G-code file is named as read-only.
#include <QString>

#include <string>

namespace tarvelo {

class GcodeView;

// file: the script's file name (empty for none); gcode: the G-code view, none
// before it is made.
QString mainWindowTitle(const std::string& version, const std::string& file, const GcodeView* gcode);

} // namespace tarvelo
