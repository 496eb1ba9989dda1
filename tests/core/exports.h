/*
 * Declares the plugin's exported functions with C linkage, so the tests can call them by their
 * unmangled names, just as the launcher does.
 */
#pragma once
// The plugin's exports as the launcher sees them.
#include "platform/platform.h"

extern "C" {
void QPLGetName(char* out);
void QPLGetDescription(char* out);
int QPLGetBuildversion();
int QPLGetStarcraftBuild();
bool QPLCanOpenConfigDialog();
void QPLOpenConfigDialog();
bool QPLIsPlugin();
bool QPLOnPluginCheck();
bool QPLOnPluginUnCheck();
bool ApplyPatchSuspended();
bool OpenConfig();
void GetPluginAPI(void* out);
void GetData(char* name, char* description, char* update_path);
bool ApplyPatch(plat::ProcessHandle process);
int DllMain(plat::ModuleHandle instance, unsigned long reason, void* reserved);
}
