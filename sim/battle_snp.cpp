// The stand-in's battle.snp for the Windows build: a library whose image reaches past the
// account name at offset 0x3C538, in pages the game writes the name into at logon.
#include <windows.h>

namespace {

// Zero-filled and writable, from below the name's offset to past its end.
[[gnu::used]] char module_data[0x40000];

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }
