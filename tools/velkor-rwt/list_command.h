#pragma once
// velkor-rwt list: a row a replay over folders and files, for an admin with a tournament's
// replays. Returns verify's exit status over all of them.
#include <string>
#include <vector>

#include "tools/velkor-rwt/replay_reading.h"

enum class ListOutput { table, json, csv };

// arguments: files, listed as given, and folders, whose files (of any name, in subfolders too,
// without following links to folders) are listed as found; the rows sorted by path.
int list_command(const std::vector<std::string>& arguments, ListOutput output, const CodeChoice& choice);
