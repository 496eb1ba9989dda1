// The fourteen exports the launcher asks, and the library entry point. The exports never touch
// the plugin's state: in the launcher's process nothing else of the plugin runs.
#include <cstdio>
#include <cstring>

#include "core/loader_patch.h"
#include "core/plugin_place.h"
#include "core/product.h"
#include "core/text.h"
#include "core/version_question.h"
#include "plugin/lifecycle.h"

#ifdef _WIN32
#define VLK_EXPORT extern "C" __declspec(dllexport)
#define VLK_ENTRY extern "C" __stdcall  // found by the loader, not exported
#else
#define VLK_EXPORT extern "C" __attribute__((visibility("default")))
#define VLK_ENTRY VLK_EXPORT  // the game stand-in's loader looks it up by name
#endif

#pragma pack(push, 1)
struct PluginApiRecord {
  u32 api_version;
  u32 game_build;
  u8 reserved_a;
  u8 reserved_b;
};
#pragma pack(pop)
static_assert(sizeof(PluginApiRecord) == 10);

namespace {

constexpr int plugin_api_version = 4;
constexpr char credits[] =
    "Velkor by the Velkor team\r\n\r\n"
    "Based on an earlier replay plugin. Contains Replay with Text and so on.";
static_assert(sizeof credits <= 109, "the launcher's description buffer holds 109 bytes");
constexpr char update_path_format[] = "http://%s/files/update/qpl4/vlk114/";
static_assert(sizeof "http://" - 1 + sizeof update_host - 1 + sizeof "/files/update/qpl4/vlk114/" <= 55,
              "the update path must fit the launcher's 55-byte buffer: choose a shorter VELKOR_UPDATE_HOST");

bool answer_yes() { return true; }

}  // namespace

VLK_EXPORT void QPLGetName(char* out) { std::memcpy(out, plugin_name, sizeof plugin_name); }

VLK_EXPORT void QPLGetDescription(char* out) {
  // The launcher's buffer has no stated length; the text is fixed and short.
  std::sprintf(out,
               "Velkor\r\n\r\nThe universal SCBW antihack, replay with text and first person replays. "
               "It continues the work of an earlier replay plugin for 1.14.\r\n---\r\nVersion: %d",
               plugin_build_version);
}

VLK_EXPORT int QPLGetBuildversion() { return plugin_build_version; }
VLK_EXPORT int QPLGetStarcraftBuild() { return plugin_game_build; }
VLK_EXPORT bool QPLCanOpenConfigDialog() { return false; }
VLK_EXPORT void QPLOpenConfigDialog() {}
VLK_EXPORT bool QPLIsPlugin() { return answer_yes(); }
VLK_EXPORT bool QPLOnPluginCheck() { return answer_yes(); }
VLK_EXPORT bool QPLOnPluginUnCheck() { return answer_yes(); }
VLK_EXPORT bool ApplyPatchSuspended() { return answer_yes(); }
VLK_EXPORT bool OpenConfig() { return answer_yes(); }

VLK_EXPORT void GetPluginAPI(PluginApiRecord* out) {
  *out = PluginApiRecord{plugin_api_version, plugin_game_build, 0, 0};
}

VLK_EXPORT void GetData(char* name, char* description, char* update_path) {
  std::memcpy(name, plugin_name, sizeof plugin_name);
  std::memcpy(description, credits, sizeof credits);
  // The buffer holds 55 bytes: the host is a short build setting.
  format_text(update_path, 55, update_path_format, update_host);
}

// A game without the plugin in its folder is not patched: its start-up could not load it. Nor is
// another game version, unless the player chose so: the question comes here, where no lock is
// held and before the loader patch writes into the game's code.
VLK_EXPORT bool ApplyPatch(plat::ProcessHandle process) {
  return plugin_in_game_folder(process) && game_version_confirmed(process) && loader_patch_apply(process);
}

// The third argument is not null at a detach when the process ends (ExitProcess: the other
// threads are gone already), null when the library is unloaded (FreeLibrary).
VLK_ENTRY int DllMain(plat::ModuleHandle instance, unsigned long reason, void* reserved) {
  return plugin_entry(instance, static_cast<u32>(reason), reserved != nullptr) ? 1 : 0;
}
