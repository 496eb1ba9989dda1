/*
 * Opens an existing file for reading and writing with no sharing, then hands the handle to the C
 * runtime as a FILE opened "r+b". in_use tells whether the open failed because another handle
 * holds the file.
 */
#include "platform/unshared_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

namespace plat {

std::FILE* file_open_unshared(const char* path, bool* in_use) {
  *in_use = false;
  HANDLE handle =
      CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *in_use = GetLastError() == ERROR_SHARING_VIOLATION;
    return nullptr;
  }
  // The C runtime takes the handle over: std::fclose closes it.
  int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY);
  // Until _open_osfhandle succeeds, the handle is still this function's to close.
  if (fd == -1) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "r+b");
  // Once the descriptor exists it owns the handle, so _close releases both.
  if (file == nullptr) _close(fd);
  return file;
}

}  // namespace plat
