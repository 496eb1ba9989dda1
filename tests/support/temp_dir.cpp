/*
 * Makes a uniquely named folder under the system's temporary folder with mkdtemp, aborting the
 * process if that fails. It removes the whole tree on destruction and ignores any errors from
 * that.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velkor-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::read(const std::string& name) const {
  // A missing file gives an empty string, because the unopened stream supplies no bytes.
  std::ifstream in(file(name), std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void TempDir::write(const std::string& name, const std::string& content) const {
  // Creates missing parent folders, so write("a/b.txt", ...) works in a fresh folder; an existing
  // file is truncated.
  std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
  std::ofstream out(file(name), std::ios::binary);
  out << content;
}
