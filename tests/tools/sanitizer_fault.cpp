// A program with the tool's sanitizer settings that commits the fault its argument names, so
// the tool tests can prove that their runner fails on a sanitizer report. It exits with 1
// (like a "bad" verdict) when the sanitizers let it get that far.
#include <climits>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  volatile int past = argc + 6;  // unknown to the compiler: no warning, a real fault
  if (std::strcmp(argv[1], "heap") == 0) {
    char* bytes = new char[4]();
    volatile char read = bytes[past];
    delete[] bytes;
    return read == 0 ? 1 : 1;
  }
  if (std::strcmp(argv[1], "overflow") == 0) {
    volatile int big = INT_MAX - 5;
    volatile int sum = big + past;
    return sum > 0 ? 1 : 1;
  }
  return 1;
}
