// shell_recorder.exe: the program the scenarios' Wine prefix associates with text files, replays
// and web addresses. It appends what it was asked to open, a line, to the file that the
// environment variable VELKOR_SHELL_RECORD names (StarCraft.exe reads it back).
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  char record[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableA("VELKOR_SHELL_RECORD", record, sizeof record);
  if (argc != 2 || length == 0 || length >= sizeof record) return 2;
  std::FILE* file = std::fopen(record, "ab");
  if (file == nullptr) return 1;
  std::fprintf(file, "%s\n", argv[1]);
  return std::fclose(file) == 0 ? 0 : 1;
}
