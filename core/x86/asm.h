#pragma once
// Symbol names as the assembler sees C names: with a leading underscore on win32.
#ifdef _WIN32
#define ASM_SYM(name) "_" #name
#define ASM_HIDDEN(name) ""
#else
#define ASM_SYM(name) #name
#define ASM_HIDDEN(name) ".hidden " #name "\n"
#endif
