#pragma once
// The commands of velkor-rwt. Each returns the process's exit status.
#include <string>
#include <vector>

#include "tools/velkor-rwt/exit_status.h"
#include "tools/velkor-rwt/replay_reading.h"

int show_command(const std::string& file, bool all, bool json, const CodeChoice& choice);
int verify_command(const std::vector<std::string>& files, bool json, const CodeChoice& choice);
// out: "" for FILE.txt beside the replay, "-" for standard output.
int export_command(const std::string& file, const std::string& out);
// One SVG page of the replay's text section; out: "" for FILE.svg beside the replay, "-" for
// standard output.
int picture_command(const std::string& file, const std::string& out, const CodeChoice& choice);
// lines: "-" for standard input.
int embed_command(const std::string& file, const std::string& lines);
int strip_command(const std::string& file);
