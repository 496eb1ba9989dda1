#include "core/image_version.h"

#include <cstring>

#include "core/game_map.h"

namespace {

// Offsets in the PE32 headers and resource records (winnt.h's layouts).
constexpr u16 dos_signature = 0x5A4D;              // "MZ"
constexpr u32 dos_new_header = 0x3C;               // IMAGE_DOS_HEADER.e_lfanew
constexpr u32 pe_size_of_image = 4 + 20 + 56;      // IMAGE_NT_HEADERS32: signature, file header, optional header
constexpr u32 pe_directory_count = 4 + 20 + 92;    // OptionalHeader.NumberOfRvaAndSizes
constexpr u32 pe_resource_directory = 4 + 20 + 96 + 2 * 8;  // DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE]
constexpr u32 pe_signature = 0x00004550;           // "PE\0\0"
constexpr u16 optional_magic_pe32 = 0x010B;
constexpr u32 resource_type_version = 16;          // RT_VERSION
constexpr u32 entry_is_directory = 0x80000000u;
constexpr u32 entry_is_name = 0x80000000u;
constexpr u32 fixed_signature = 0xFEEF04BD;        // VS_FIXEDFILEINFO.dwSignature
constexpr u32 max_directory_entries = 4096;        // more than any image holds: a damaged one ends the search

#pragma pack(push, 1)
struct ResourceDirectory {  // IMAGE_RESOURCE_DIRECTORY
  u32 characteristics, time_stamp;
  u16 major, minor, named_entries, id_entries;
};
struct ResourceEntry {  // IMAGE_RESOURCE_DIRECTORY_ENTRY
  u32 name, offset;
};
struct ResourceData {  // IMAGE_RESOURCE_DATA_ENTRY
  u32 rva, size, code_page, reserved;
};
struct VersionHeader {  // VS_VERSIONINFO up to its value: lengths, type, L"VS_VERSION_INFO", padding
  u16 length, value_length, type;
  char16_t key[16];
  u16 padding;
};
struct FixedFileInfo {  // VS_FIXEDFILEINFO, the fields read here
  u32 signature, struct_version, file_ms, file_ls;
};
#pragma pack(pop)
static_assert(sizeof(VersionHeader) == 40);

// Reads through the caller's reader, within the image's extent once it is known.
struct Image {
  ImageRead read;
  void* context;
  u32 base;
  u32 size;

  template <typename T>
  bool get(u32 rva, T* out) const {
    if (rva > size || sizeof(T) > size - rva) return false;
    return read(context, base + rva, out, sizeof(T));
  }
};

// The entry of a resource directory with the given id, or the first entry when any is wanted.
bool find_entry(const Image& image, u32 section, u32 directory, bool any, u32 id, ResourceEntry* out) {
  ResourceDirectory header{};
  if (!image.get(section + directory, &header)) return false;
  u32 count = u32{header.named_entries} + header.id_entries;
  if (count > max_directory_entries) return false;
  for (u32 i = 0; i < count; ++i) {
    ResourceEntry entry{};
    if (!image.get(section + directory + sizeof header + i * sizeof entry, &entry)) return false;
    if (any || ((entry.name & entry_is_name) == 0 && entry.name == id)) {
      *out = entry;
      return true;
    }
  }
  return false;
}

bool read_here(void*, u32 address, void* out, u32 size) {
  const void* host = game_host(address);
  if (!plat::memory_readable(host, size)) return false;
  std::memcpy(out, host, size);
  return true;
}

bool read_process(void* process, u32 address, void* out, u32 size) {
  return plat::read_process_memory(static_cast<plat::ProcessHandle>(process), address, out, size);
}

}  // namespace

bool image_file_version(ImageRead read, void* context, u32 image_base, FileVersion* out) {
  Image image{read, context, image_base, 0x1000};  // the headers, until the image's size is read
  u16 dos = 0;
  u32 new_header = 0;
  u32 signature = 0;
  u16 magic = 0;
  if (!image.get(0, &dos) || dos != dos_signature || !image.get(dos_new_header, &new_header) || !image.get(new_header, &signature) || signature != pe_signature ||
      !image.get(new_header + 4 + 20, &magic) || magic != optional_magic_pe32)
    return false;
  u32 size_of_image = 0;
  u32 directory_count = 0;
  u32 section = 0;
  if (!image.get(new_header + pe_size_of_image, &size_of_image) ||
      !image.get(new_header + pe_directory_count, &directory_count) || directory_count < 3 ||
      !image.get(new_header + pe_resource_directory, &section) || section == 0)
    return false;
  image.size = size_of_image;

  // Three levels: type, name, language; the first name and language of RT_VERSION serve.
  ResourceEntry type{}, name{}, language{};
  if (!find_entry(image, section, 0, false, resource_type_version, &type) || (type.offset & entry_is_directory) == 0 ||
      !find_entry(image, section, type.offset & ~entry_is_directory, true, 0, &name) ||
      (name.offset & entry_is_directory) == 0 ||
      !find_entry(image, section, name.offset & ~entry_is_directory, true, 0, &language) ||
      (language.offset & entry_is_directory) != 0)
    return false;
  ResourceData data{};
  VersionHeader header{};
  FixedFileInfo fixed{};
  if (!image.get(section + language.offset, &data) || data.size < sizeof header + sizeof fixed ||
      !image.get(data.rva, &header) || header.value_length < sizeof fixed ||
      std::memcmp(header.key, u"VS_VERSION_INFO", sizeof header.key) != 0 ||
      !image.get(data.rva + sizeof header, &fixed) || fixed.signature != fixed_signature)
    return false;
  *out = FileVersion{fixed.file_ms, fixed.file_ls};
  return true;
}

bool game_version_in_process(plat::ProcessHandle game, FileVersion* out) {
  return image_file_version(read_process, game, game::image_base, out);
}

bool game_version_here(FileVersion* out) { return image_file_version(read_here, nullptr, game::image_base, out); }

bool game_version_accepted(const FileVersion& version) { return version.ms == 0x0001000E && version.ls == 0x00000001; }
