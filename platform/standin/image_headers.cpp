// An executable's headers as the system maps them: the DOS header, the PE32 headers and, in
// the same page, a resource directory with one version resource (type, name and language
// levels, as resource compilers write them).
#include <cstring>

#include "platform/standin/stand_in.h"

namespace stand_in {

namespace {

constexpr u32 new_header = 0x40;
constexpr u32 resources = 0x200;  // the resource directory's place in the page
constexpr u32 version_data = resources + 0x80;
constexpr u32 version_length = 40 + 52;  // VS_VERSIONINFO's header and VS_FIXEDFILEINFO

void put16(std::vector<u8>& page, u32 at, u16 value) { std::memcpy(page.data() + at, &value, sizeof value); }
void put32(std::vector<u8>& page, u32 at, u32 value) { std::memcpy(page.data() + at, &value, sizeof value); }

// A directory of one entry (by id) at `at`, pointing to `target` inside the resources.
void directory(std::vector<u8>& page, u32 at, u32 id, u32 target, bool to_directory) {
  put16(page, at + 14, 1);  // NumberOfIdEntries
  put32(page, at + 16, id);
  put32(page, at + 20, target | (to_directory ? 0x80000000u : 0));
}

}  // namespace

std::vector<u8> image_headers(const ExecutableVersion& version) {
  std::vector<u8> page(image_headers_size, 0);
  page[0] = 'M';
  page[1] = 'Z';
  put32(page, 0x3C, new_header);
  put32(page, new_header, 0x00004550);       // "PE\0\0"
  put16(page, new_header + 4, 0x014C);       // i386
  put16(page, new_header + 4 + 16, 0xE0);    // SizeOfOptionalHeader
  u32 optional = new_header + 4 + 20;
  put16(page, optional, 0x010B);             // PE32
  put32(page, optional + 28, 0x00400000);    // ImageBase
  put32(page, optional + 56, 0x00400000);    // SizeOfImage: to the end of the game's heap
  put32(page, optional + 92, 16);            // NumberOfRvaAndSizes
  if (!version.present) return page;
  put32(page, optional + 96 + 2 * 8, resources);
  put32(page, optional + 96 + 2 * 8 + 4, version_data + version_length - resources);

  directory(page, resources, 16, 0x18, true);         // RT_VERSION
  directory(page, resources + 0x18, 1, 0x30, true);   // VS_VERSION_INFO's usual name: 1
  directory(page, resources + 0x30, 0x409, 0x48, false);
  u32 data_entry = resources + 0x48;
  put32(page, data_entry, version.readable ? version_data : 0x7FFFFF00);  // beyond the image when unreadable
  put32(page, data_entry + 4, version_length);

  put16(page, version_data, version_length);
  put16(page, version_data + 2, version.queryable ? 52 : 0);
  const char16_t key[] = u"VS_VERSION_INFO";
  std::memcpy(page.data() + version_data + 6, key, sizeof key);
  if (version.queryable) {
    u32 fixed = version_data + 40;
    put32(page, fixed, 0xFEEF04BD);
    put32(page, fixed + 4, 0x00010000);
    put32(page, fixed + 8, version.version_ms);
    put32(page, fixed + 12, version.version_ls);
    put32(page, fixed + 16, version.version_ms);  // the product version, alike
    put32(page, fixed + 20, version.version_ls);
  }
  return page;
}

plat::ProcessHandle create_suspended_game(const ExecutableVersion& version, u32 size, bool writable) {
  constexpr u32 image_base = 0x00400000;  // every StarCraft.exe: it carries no relocations
  plat::ProcessHandle game = create_fake_process(image_base, size, writable);
  std::vector<u8> headers = image_headers(version);
  std::memcpy(fake_process_memory(game), headers.data(), size < headers.size() ? size : headers.size());
  return game;
}

}  // namespace stand_in
