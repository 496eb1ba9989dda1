#include "core/plugin_place.h"

#include "core/product.h"
#include "core/text.h"
#include "platform/dynamic.h"
#include "platform/module_walk.h"

namespace {

constexpr u32 path_size = 260;

// The game's executable path from its process handle, with the functions each system has:
// QueryFullProcessImageNameA (Vista on), else GetModuleFileNameExA. False when neither gives it.
bool game_image_path(plat::ProcessHandle game, char (&path)[path_size]) {
  if (plat::LibraryHandle kernel = plat::library_load("Kernel32.DLL")) {
    auto query = reinterpret_cast<plat::QueryFullProcessImageNameAFn>(
        plat::library_symbol(kernel, "QueryFullProcessImageNameA"));
    u32 length = path_size;
    bool found = query != nullptr && query(game, 0, path, &length) != 0 && length > 0 && length < path_size;
    plat::library_free(kernel);
    if (found) {
      path[length] = '\0';
      return true;
    }
  }
  if (plat::LibraryHandle psapi = plat::library_load("PSAPI.DLL")) {
    auto file_name = reinterpret_cast<plat::GetModuleFileNameExAFn>(plat::library_symbol(psapi, "GetModuleFileNameExA"));
    u32 length = file_name != nullptr ? file_name(game, nullptr, path, path_size) : 0;
    plat::library_free(psapi);
    // A cut path is left without its terminator by older systems: not used.
    if (length > 0 && length < path_size) {
      path[length] = '\0';
      return true;
    }
  }
  return false;
}

}  // namespace

bool plugin_in_game_folder(plat::ProcessHandle game) {
  char exe[path_size];
  if (!game_image_path(game, exe)) return true;
  std::size_t folder_length = static_cast<std::size_t>(path_file_name(exe) - exe);
  char folder[path_size];
  copy_text(folder, folder_length + 1, exe);
  char plugin[path_size + sizeof plugin_module_name];
  format_text(plugin, sizeof plugin, "%s%s", folder, plugin_module_name);
  if (plat::file_exists(plugin)) return true;
  char text[512];
  format_text(text, sizeof text,
              "Velkor is not in the game's folder, so StarCraft would start without it.\n"
              "Copy %s into %s and start the game again.",
              plugin_module_name, folder);
  plat::message_box(nullptr, text, "Velkor", plat::BOX_OK | plat::BOX_ICONERROR);
  return false;
}
