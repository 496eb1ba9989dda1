#include "tools/velkor-rwt/replay_read.h"

#include <cerrno>
#include <cstring>

const char* find_error(RwtFind find) {
  switch (find) {
    case RwtFind::found:
      break;
    case RwtFind::none:
      return "no Replay With Text section";
    case RwtFind::too_large:
      return "damaged section: its size is larger than the file";
    case RwtFind::read_error:
      return "cannot read the file";
    case RwtFind::no_memory:
      return "out of memory";
  }
  return "";
}

ReadOutcome read_replay_stream(std::FILE* file) {
  ReadOutcome out{exit_ok, "", {}};
  rwt_read(file, &out.report);
  if (out.report.find != RwtFind::found) {
    out.status = out.report.find == RwtFind::none ? exit_no_data : exit_damaged;
    out.error = find_error(out.report.find);
  } else if (!out.report.text_end_ok) {
    out.status = exit_damaged;
    out.error = "damaged section: the text data does not end in a NUL byte";
  }
  return out;
}

ReadOutcome read_replay_text(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return ReadOutcome{exit_damaged, std::string("cannot open: ") + std::strerror(errno), {}};
  ReadOutcome out = read_replay_stream(file);
  std::fclose(file);
  return out;
}
