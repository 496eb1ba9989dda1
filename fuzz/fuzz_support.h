#pragma once
// What the fuzz targets share: a scratch folder for the files a parser reads, the game
// stand-in of the unit tests (a buffer for game memory, recording game routines, the
// platform stand-in's windows), and a check that stops the run as a crash when a parser
// breaks a promise of its own.
#include <cstddef>
#include <string>

#include "platform/types.h"

// A fresh folder for this process (in /dev/shm when there is one: files there cost no disk),
// removed at exit. With the trailing slash.
const std::string& fuzz_scratch_folder();
// fuzz_scratch_folder() + name
std::string fuzz_scratch_file(const char* name);
// Writes the bytes as the whole file; stops the run when that fails (a full scratch folder is
// no finding).
void fuzz_write_file(const std::string& path, const u8* data, std::size_t size);

// Maps game memory, starts the print queue and puts the game in a game (state 3) with the
// plugin's patches installed, so that chat_print queues what the player would see.
void fuzz_game_start();
// Shows the queued lines and forgets the recorded game calls, so that memory stays flat over
// millions of runs.
void fuzz_game_settle();

// Stops the run (abort: libFuzzer saves the input as a crash) with the broken promise.
[[noreturn]] void fuzz_fail(const char* file, int line, const char* what);
#define FUZZ_CHECK(condition) \
  do {                         \
    if (!(condition)) fuzz_fail(__FILE__, __LINE__, #condition); \
  } while (0)
