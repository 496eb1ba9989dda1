#pragma once
// The stand-in's UAC file virtualization, as its file functions use it (the controls are in
// stand_in.h). Paths here are host paths (platform/standin/paths.h). While a protected drive is
// set and the calling thread is the game's process (not another program, WithoutVirtualization),
// a path in DRIVE/Program Files (x86) is the game's view of it: reads take the VirtualStore
// copy when one exists, else the original; writes go to the VirtualStore copy, made from the
// original first when the write keeps the content.
#include <string>

namespace stand_in {

// Whether the calling thread's file operations are virtualized now.
bool virtualizing();
// The VirtualStore copy's host path of a path in the protected folder, else "" (also while
// nothing is protected).
std::string store_copy_of(const std::string& host);
// The file a read of host reaches.
std::string read_view(const std::string& host);
// The file a write of host reaches; keep_content: the original is copied into the store first
// when the store has no copy (an append, a read-write open). The store's folders are made.
std::string write_view(const std::string& host, bool keep_content);

}  // namespace stand_in
