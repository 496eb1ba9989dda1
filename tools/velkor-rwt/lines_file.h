#pragma once
// The lines file of "velkor-rwt embed": "FRAME<TAB>TEXT" a line, frames not decreasing.
#include <istream>
#include <string>

// Resets the text store and reads the lines into it; an empty line is skipped. Returns the
// error, prefixed with "name:line: ", or "" when every line was taken.
std::string rwt_lines_parse(const std::string& name, std::istream& in);
