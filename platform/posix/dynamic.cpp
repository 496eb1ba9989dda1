// The stand-in's system libraries: each is a table of functions with the system's signatures,
// written by the stand-in for the services the plugin looks up at run time. A library can be
// made missing, as on a system that lacks it.
#include <strings.h>

#include <mutex>
#include <string>
#include <deque>
#include <vector>

#include "platform/dynamic.h"
#include "platform/posix/stand_in.h"

namespace {

struct Table {
  const stand_in::LibraryFunction* functions;
  std::size_t count;
};

struct Library {
  std::string name;
  std::vector<Table> tables;  // several parts of the stand-in may each add functions
  bool missing = false;
};

std::mutex libraries_mutex;

std::deque<Library>& libraries() {
  static std::deque<Library> all;  // handles point into it: stable on growth
  return all;
}

Library* find(const char* name) {
  for (Library& library : libraries())
    if (strcasecmp(library.name.c_str(), name) == 0) return &library;
  return nullptr;
}

}  // namespace

namespace stand_in {

void add_system_library(const char* name, const LibraryFunction* functions, std::size_t count) {
  std::lock_guard lock(libraries_mutex);
  Library* known = find(name);
  if (known == nullptr) {
    libraries().push_back({name, {}});
    known = &libraries().back();
  }
  known->tables.push_back({functions, count});
}

void set_library_missing(const char* name, bool missing) {
  std::lock_guard lock(libraries_mutex);
  Library* known = find(name);
  if (known != nullptr) known->missing = missing;
}

void reset_libraries() {
  std::lock_guard lock(libraries_mutex);
  for (Library& library : libraries()) library.missing = false;
}

}  // namespace stand_in

namespace plat {

LibraryHandle library_load(const char* name) {
  std::lock_guard lock(libraries_mutex);
  Library* library = name != nullptr ? find(name) : nullptr;
  return library != nullptr && !library->missing ? library : nullptr;
}

void* library_symbol(LibraryHandle handle, const char* name) {
  if (handle == nullptr || name == nullptr) return nullptr;
  std::lock_guard lock(libraries_mutex);
  auto* library = static_cast<Library*>(handle);
  for (const Table& table : library->tables)
    for (std::size_t i = 0; i < table.count; ++i)
      if (std::string(table.functions[i].name) == name) return table.functions[i].function;
  return nullptr;
}

void library_free(LibraryHandle) {}

}  // namespace plat
