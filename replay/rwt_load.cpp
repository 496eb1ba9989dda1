/*
 * Loads a replay's text section for viewing. It resets the store, opens the file, lets rwt_read
 * parse it, and prints what was found, any damage noticed and the check block's verdict.
 */
#include "replay/rwt_load.h"

#include "core/print.h"
#include "platform/platform.h"
#include "replay/text_store.h"
#include "state/settings.h"

void rwt_load(const char* path) {
  // The store is emptied even when the file cannot be opened, so no text from an earlier replay
  // remains.
  text_store_reset();
  std::FILE* file = plat::file_open(path, "rb");
  if (file == nullptr) {
    chat_print(PRINT_ERROR, "Cant open replay in read mode: \"%s\"", path);
    return;
  }
  RwtReadReport report;
  rwt_read(file, &report);
  if (report.find != RwtFind::found) {
    chat_print(PRINT_LOG, "Cant read or detect data in this replay: \"%s\"", path);
    std::fclose(file);
    return;
  }
  if (!report.text_end_ok) chat_print(PRINT_ERROR, "Invalid end of textdata in replay: \"%s\"", path);
  chat_print(PRINT_LOG, "Text data extracted from: \"%s\"", path);
  // Fewer than 512 bytes were read ahead of the section; the missing ones counted as zeros in the
  // verdict.
  if (report.header_checked && report.header_bytes < rwt_header_size) chat_print(PRINT_ERROR, "Read/Save error on replay");
  std::fclose(file);
  chat_print(PRINT_INFO, "Replay With Text detected, %lu bytes read, %s", static_cast<unsigned long>(text_store.total_size),
             rwt_verdict_text(report.verdict));
  if (rwtplay == 0) chat_print(PRINT_INFO, "RWT replaying is disabled, type \"\\rwtplay on\" to see the text");
}
