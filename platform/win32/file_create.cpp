/*
 * Creates a file that must not exist yet, shared with no one, and wraps its Windows handle in a
 * binary write stream.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "platform/file_create.h"

namespace plat {

std::FILE* file_create_new(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (descriptor == -1) {
    // Until a descriptor takes the handle, the handle must be closed directly.
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, "wb");
  if (stream == nullptr) _close(descriptor);  // closes the handle too
  return stream;
}

}  // namespace plat
