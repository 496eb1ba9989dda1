// The stand-in's battle.snp for the Windows build: a library whose image reaches past the
// account name at its offset, in pages the game writes the name into at logon.
#include <windows.h>

#include "sim/online.h"

namespace {

// Zero-filled and writable: from wherever the section starts, it reaches past the name's end.
[[gnu::used]] char module_data[sim::account_name_offset + sim::account_name_size];

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }
