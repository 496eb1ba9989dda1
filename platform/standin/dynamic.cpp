// The stand-in's system libraries: each is a table of functions with the system's signatures,
// written by the stand-in for the services the plugin looks up at run time. A library or a
// function can be made missing, as on a system that lacks it; functions that today's Windows
// dropped are missing unless brought back.
#include <strings.h>

#include <map>
#include <mutex>
#include <string>
#include <deque>
#include <vector>

#include "platform/dynamic.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/strict.h"

namespace {

struct Table {
  const stand_in::LibraryFunction* functions;
  std::size_t count;
};

struct Library {
  std::string name;
  std::vector<Table> tables;  // several parts of the stand-in may each add functions
  bool missing = false;
  u32 loads = 0;
};

std::mutex libraries_mutex;
std::map<std::string, bool> function_missing;  // by name: the changes from the defaults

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

void set_function_missing(const char* name, bool missing) {
  std::lock_guard lock(libraries_mutex);
  function_missing[name] = missing;
}

u32 library_loads(const char* name) {
  std::lock_guard lock(libraries_mutex);
  Library* known = find(name);
  return known != nullptr ? known->loads : 0;
}

void reset_libraries() {
  std::lock_guard lock(libraries_mutex);
  for (Library& library : libraries()) {
    library.missing = false;
    library.loads = 0;
  }
  function_missing.clear();
}

}  // namespace stand_in

namespace plat {

LibraryHandle library_load(const char* name) {
  if (stand_in::loader_lock_held()) stand_in::report_fault("LoadLibrary inside a library's entry point (loader lock held)");
  std::lock_guard lock(libraries_mutex);
  Library* library = name != nullptr ? find(name) : nullptr;
  if (library == nullptr || library->missing) return nullptr;
  ++library->loads;
  return library;
}

void* library_symbol(LibraryHandle handle, const char* name) {
  if (handle == nullptr || name == nullptr) return nullptr;
  std::lock_guard lock(libraries_mutex);
  auto* library = static_cast<Library*>(handle);
  for (const Table& table : library->tables)
    for (std::size_t i = 0; i < table.count; ++i)
      if (std::string(table.functions[i].name) == name) {
        auto changed = function_missing.find(name);
        bool missing = changed != function_missing.end() ? changed->second : table.functions[i].retired;
        return missing ? nullptr : table.functions[i].function;
      }
  return nullptr;
}

void library_free(LibraryHandle) {}

}  // namespace plat
