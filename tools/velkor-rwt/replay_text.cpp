/*
 * Carries out velkor-rwt's commands on replay files. show, verify and picture read a file both
 * ways through read_replay_file and report through the listing and picture helpers. export writes
 * the text store's lines out, embed appends a section built from a lines file, and strip cuts one
 * off. Each returns an exit status and reports problems on standard error through complain, while
 * results go to standard output. Output files come from create_output, which refuses to overwrite,
 * while embed and strip change the replay in place.
 */
#include "tools/velkor-rwt/replay_text.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "replay/export_format.h"
#include "replay/rwt_integrity.h"
#include "replay/rwt_read.h"
#include "replay/rwt_section.h"
#include "replay/text_store.h"
#include "tools/velkor-rwt/console_out.h"
#include "tools/velkor-rwt/facts_output.h"
#include "tools/velkor-rwt/file_reading.h"
#include "tools/velkor-rwt/lines_file.h"
#include "tools/velkor-rwt/output.h"
#include "tools/velkor-rwt/picture.h"
#include "tools/velkor-rwt/replay_read.h"

namespace {

void complain(const std::string& file, const std::string& message) {
  std::cerr << "velkor-rwt: " << file << ": " << message << "\n";
}

// A file that did not exist, for writing bytes as they are. (fopen's "x" is C11; Windows' C
// runtime ignores it and would overwrite.)
std::FILE* create_new_file(const std::string& path) {
#ifdef _WIN32
  // With the exclusive flag, creation fails with EEXIST when the path exists, and create_output
  // reads errno for that.
  int fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  std::FILE* file = fd >= 0 ? ::_fdopen(fd, "wb") : nullptr;
  // If wrapping the descriptor in a stream fails, the descriptor is closed here because no stream
  // owns it.
  if (fd >= 0 && file == nullptr) ::_close(fd);
#else
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && file == nullptr) ::close(fd);
#endif
  return file;
}

// A new output file, or standard output for "-" (which then takes the bytes as they are, also
// on Windows). An existing file is never overwritten: null with status exit_refused (or
// exit_damaged when it cannot be created), after saying why.
std::FILE* create_output(const std::string& target, int* status) {
  // Standard output is never closed by the callers, only flushed.
  if (target == "-") {
#ifdef _WIN32
    // Flushing first writes out anything already buffered before the mode switches to binary,
    // which stops newline translation.
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
    return stdout;
  }
  std::FILE* out = create_new_file(target);
  if (out == nullptr) {
    // errno is read straight after the create attempt, before anything else can change it.
    bool exists = errno == EEXIST;
    complain(target, exists ? "already exists, not overwritten" : std::string("cannot create: ") + std::strerror(errno));
    *status = exists ? exit_refused : exit_damaged;
  }
  return out;
}

}  // namespace

int show_command(const std::string& file, bool all, bool json, const CodeChoice& choice) {
  FileReading read = read_replay_file(file, choice);
  if (!read.error.empty()) {
    complain(file, read.error);
    return exit_damaged;
  }
  // The status comes from the whole reading, so it is computed before any output is built.
  int status = file_status(read);
  std::string out;
  if (json) {
    out = json_listing(file, read.text, read.replay, all);
  } else {
    out = facts_listing(read.replay) + "\n";
    // The section's listing is printed only when the store holds its entries.
    if (read.text.status == exit_ok) {
      out += text_listing(read.text.report.verdict, all, read.replay);
    } else if (read.text.status == exit_no_data && read.replay.sections.format != ReplayFormat::unknown) {
      out += (reading_newer_format(read.replay) ? reading_word(read.replay) : std::string("no Velkor section")) + "\n";
    }
  }
  write_out(stdout, out);
  // Complaints follow the listing, so standard output is complete even for a bad file.
  if (read.replay.sections.format == ReplayFormat::unknown) complain(file, "not a replay");
  if (read.text.status != exit_ok) complain(file, read.text.error);
  return status;
}

int verify_command(const std::vector<std::string>& files, bool json, const CodeChoice& choice) {
  StatusTally tally;
  for (const std::string& file : files) {
    FileReading read = read_replay_file(file, choice);
    // Every file counts toward the final status, including ones that could not be read.
    tally_add(tally, read);
    std::string word = file_word(read);
    if (!json) {
      write_out(stdout, file + ": " + word + "\n");
      continue;
    }
    // A verdict is given only when the file's status is exit_ok; otherwise the JSON verdict is
    // null.
    bool section = file_status(read) == exit_ok;
    std::string verdict = section ? std::string("\"") + verdict_name(read.text.report.verdict) + "\"" : "null";
    // The replay's facts are null only when the file itself could not be read.
    std::string replay = read.error.empty() ? facts_json(read.replay) : "null";
    write_out(stdout, "{\"file\":" + json_string(file.c_str(), true) + ",\"result\":" + json_string(word.c_str(), true) +
                          ",\"verdict\":" + verdict + ",\"replay\":" + replay + "}\n");
  }
  return tally_status(tally);
}

int export_command(const std::string& file, const std::string& out) {
  // Reads only the text section, without the replay's facts or a code page, so the lines are
  // written in the bytes the store holds.
  ReadOutcome read = read_replay_text(file);
  if (read.status != exit_ok) {
    complain(file, read.error);
    return read.status;
  }
  // A bad verdict only warns; the lines are still exported.
  if (read.report.verdict == RwtVerdict::bad) complain(file, "warning: INTEGRITY ERROR ! dont trust this replay");

  std::string target = out.empty() ? file + ".txt" : out;
  bool to_stdout = target == "-";
  int status = exit_ok;
  std::FILE* text = create_output(target, &status);
  if (text == nullptr) return status;
  u32 written = 0;
  bool ok = true;
  // The loop stops at the first failed write.
  for (u32 i = 0; i < text_store.count && ok; ++i) {
    const TextEntry* entry = text_store.entries[i];
    // First-person entries are records rather than chat lines, so they are left out of the export.
    if (text_entry_is_first_person(entry)) continue;
    char line[export_line_size];
    u32 length = text_export_line(line, text_entry_frame(entry), text_entry_text(entry));
    ok = std::fwrite(line, 1, length, text) == length;
    ++written;
  }
  // A file target is closed and standard output only flushed. Either failure marks the write as
  // failed, as does any earlier failed write.
  ok = (to_stdout ? std::fflush(text) : std::fclose(text)) == 0 && ok;
  if (!ok) {
    complain(target, "write error");
    return exit_damaged;
  }
  if (!to_stdout) std::cout << "wrote " << written << " lines to " << target << "\n";
  return exit_ok;
}

int picture_command(const std::string& file, const std::string& out, const CodeChoice& choice) {
  FileReading read = read_replay_file(file, choice);
  // Only an unreadable file or a damaged section stops here. A replay without a section, or one
  // that is not a whole replay, still gets a page.
  if (!read.error.empty() || read.text.status == exit_damaged) {
    complain(file, read.error.empty() ? read.text.error : read.error);
    return exit_damaged;
  }
  // The title shows the file name without its directory.
  std::string svg = picture_svg(picture_data(std::filesystem::path(file).filename().string(), read.text, read.replay));

  std::string target = out.empty() ? file + ".svg" : out;
  bool to_stdout = target == "-";
  int status = exit_ok;
  std::FILE* picture = create_output(target, &status);
  if (picture == nullptr) return status;
  bool ok = std::fwrite(svg.data(), 1, svg.size(), picture) == svg.size();
  ok = (to_stdout ? std::fflush(picture) : std::fclose(picture)) == 0 && ok;
  if (!ok) {
    complain(target, "write error");
    return exit_damaged;
  }
  if (!to_stdout) std::cout << "wrote the picture to " << target << "\n";
  // The picture is written either way, but a file that is not a whole replay still returns
  // exit_not_replay.
  return file_status(read) == exit_not_replay ? exit_not_replay : exit_ok;
}

int embed_command(const std::string& file, const std::string& lines) {
  std::string error;
  // The lines are parsed before the replay is touched, so a bad lines file leaves the replay
  // unchanged.
  if (lines == "-") {
    error = rwt_lines_parse("(standard input)", std::cin);
  } else {
    std::ifstream in(lines, std::ios::binary);
    if (!in) {
      complain(lines, std::string("cannot open: ") + std::strerror(errno));
      return exit_damaged;
    }
    error = rwt_lines_parse(lines, in);
  }
  if (!error.empty()) {
    std::cerr << "velkor-rwt: " << error << "\n";
    return exit_damaged;
  }

  // Only a whole replay of the format the plugin plays takes a section.
  std::string bytes;
  std::string unreadable = read_file_bytes(file, &bytes);
  if (!unreadable.empty()) {
    complain(file, unreadable);
    return exit_damaged;
  }
  ReplayReading reading = read_replay_reading(bytes);
  std::string word = reading_word(reading);
  // reading_word is empty only for a whole replay of the older format.
  if (!word.empty()) {
    complain(file, word + ": nothing embedded");
    return exit_not_replay;
  }
  // Opened for update so the replay's existing bytes stay and the section is appended.
  std::FILE* replay = std::fopen(file.c_str(), "r+b");
  if (replay == nullptr) {
    complain(file, std::string("cannot open for writing: ") + std::strerror(errno));
    return exit_damaged;
  }
  RwtSectionPlace place;
  RwtFind find = rwt_section_locate(replay, &place);
  // Only a file without a section goes on. A found section is refused, and any other find result
  // means the file could not be checked.
  if (find != RwtFind::none) {
    std::fclose(replay);
    if (find == RwtFind::found) {
      complain(file, "already carries a Replay With Text section (strip it first)");
      return exit_refused;
    }
    complain(file, find_error(find));
    return exit_damaged;
  }

  // The buffer is sized by text_store_payload_size, and only the length that serialization returns
  // is used.
  u32 size = text_store_payload_size();
  std::string payload(size, '\0');
  u32 length = text_store_serialize(reinterpret_cast<u8*>(payload.data()), size);
  u8 header[rwt_header_size];
  bool at_start = std::fseek(replay, 0, SEEK_SET) == 0;
  // The replay's header bytes go into the integrity block, which ties the section to this header.
  u32 header_bytes = at_start ? rwt_header_read(replay, header) : 0;
  if (at_start && header_bytes < rwt_header_size)
    complain(file, "warning: shorter than 512 bytes; the missing header bytes count as zero");
  IntegrityBlock block = rwt_integrity_compute(header, reinterpret_cast<const u8*>(payload.data()), length);
  // Nothing is appended unless the seek to the start worked.
  bool ok = at_start && rwt_section_append(replay, reinterpret_cast<const u8*>(payload.data()), length, block);
  ok = std::fclose(replay) == 0 && ok;
  if (!ok) {
    complain(file, "write error; the file may hold part of a section");
    return exit_damaged;
  }
  // The reported size is the payload plus the section's fixed overhead.
  std::cout << file << ": embedded " << text_store.count << " entries (" << length + rwt_section_overhead
            << " bytes)\n";
  return exit_ok;
}

int strip_command(const std::string& file) {
  std::FILE* replay = std::fopen(file.c_str(), "rb");
  if (replay == nullptr) {
    complain(file, std::string("cannot open: ") + std::strerror(errno));
    return exit_damaged;
  }
  RwtSectionPlace place;
  RwtFind find = rwt_section_locate(replay, &place);
  // The lead is measured before the stream closes, because reading it needs the stream.
  int lead = find == RwtFind::found ? section_lead_length(replay, place.data_offset) : 0;
  std::fclose(replay);
  if (find != RwtFind::found) {
    complain(file, find_error(find));
    return find == RwtFind::none ? exit_no_data : exit_damaged;
  }
  if (lead < 0) {
    complain(file, find_error(RwtFind::read_error));
    return exit_damaged;
  }
  // Cutting the file would also drop whatever follows the footer, so such a file is refused.
  if (place.footer_end != place.file_size) {
    complain(file, "a foreign section follows the Replay With Text section; not stripped");
    return exit_refused;
  }
  // The file keeps everything before the lead. For example, with data_offset 1000 and a 16-byte
  // lead, keep is 984.
  u64 keep = place.data_offset - static_cast<u64>(lead);
  std::error_code failed;
  // Truncation goes through the path; the error_code form reports failure without throwing.
  std::filesystem::resize_file(file, keep, failed);
  if (failed) {
    complain(file, "cannot shorten the file: " + failed.message());
    return exit_damaged;
  }
  std::cout << file << ": removed " << place.file_size - keep << " bytes\n";
  return exit_ok;
}
