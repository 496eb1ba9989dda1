#include "core/print.h"

#include <cstdarg>
#include <cstring>

#include "core/game_access.h"
#include "core/game_calls.h"
#include "core/game_window.h"
#include "core/plugin_state.h"
#include "core/text.h"
#include "platform/gui.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t line_size = 512;
constexpr std::size_t player_line_max = 255;
constexpr char critical_caption[] = "Velkor Critical Error";
constexpr char error_prefix = 0x06;  // the game's colour code for error lines

struct QueueNode {
  char text[line_size];
  QueueNode* next;
};

struct QueueHeader {
  QueueNode* head;
  QueueNode* tail;
};

plat::CriticalSection queue_lock;  // guards both queues
QueueHeader* queue = nullptr;       // lines for the game's chat area
QueueHeader* bnet_queue = nullptr;  // lines for the Battle.net list that wait for the game's thread
bool bnet_note_posted = false;      // a note is on its way to the game's window

// Appends a copy of text (the lock held); a line without memory for it is dropped.
void queue_append(QueueHeader*& header, const char* text) {
  if (header == nullptr) {
    header = static_cast<QueueHeader*>(plat::heap_alloc(sizeof(QueueHeader)));
    if (header != nullptr) header->head = header->tail = nullptr;
  }
  auto* node = header != nullptr ? static_cast<QueueNode*>(plat::heap_alloc(sizeof(QueueNode))) : nullptr;
  if (node == nullptr) return;
  node->next = nullptr;
  std::memset(node->text, 0, sizeof node->text);
  copy_text(node->text, sizeof node->text, text);
  if (header->head == nullptr)
    header->head = node;
  else
    header->tail->next = node;
  header->tail = node;
}

// Unlinks the oldest line (the lock held); null when none waits.
QueueNode* queue_pop(QueueHeader* header) {
  if (header == nullptr || header->head == nullptr) return nullptr;
  QueueNode* node = header->head;
  header->head = node->next;
  if (header->head == nullptr) header->tail = nullptr;
  return node;
}

// Takes the oldest Battle.net line waiting; false when none waits.
bool bnet_line_take(char* out) {
  plat::critical_section_enter(&queue_lock);
  QueueNode* node = queue_pop(bnet_queue);
  if (node == nullptr) bnet_note_posted = false;
  plat::critical_section_leave(&queue_lock);
  if (node == nullptr) return false;
  copy_text(out, line_size, node->text);
  std::memset(node->text, 0, sizeof node->text);  // a registration's password is not kept about
  plat::heap_free(node);
  return true;
}

bool on_game_thread() { return plat::window_of_current_thread(game_window); }

}  // namespace

void chat_queue_init() { plat::critical_section_init(&queue_lock); }

void chat_print(u32 level, const char* format, ...) {
  if (level == PRINT_LOG_TOO) level = PRINT_LOG;
  char text[line_size];
  va_list args;
  va_start(args, format);
  format_text_v(text, sizeof text, format, args);
  va_end(args);

  if (log_enabled != 0) debug_log_write(text);
  chat_show(level, text);
}

void chat_show(u32 level, const char* text) {
  if (level == PRINT_LOG_TOO) level = PRINT_LOG;
  if (level == PRINT_CRITICAL) {
    plat::message_box(nullptr, text, critical_caption, plat::BOX_OK | plat::BOX_ICONERROR);
    return;
  }
  if (patches_installed == 0) return;

  if (in_game()) {
    char shown[player_line_max + 1];
    if (level == PRINT_ERROR) {
      shown[0] = error_prefix;
      copy_text(shown + 1, player_line_max, text);  // the text cut to 254 characters
      chat_queue_push(shown);
    } else if (level == PRINT_INFO) {
      copy_text(shown, sizeof shown, text);
      chat_queue_push(shown);
    }
    return;
  }
  if (bnet_chat_screen_shown()) bnet_print(text);
}

void bnet_print(const char* text) {
  // Before the window is subclassed nobody would take the note: the line is added at once.
  if (window_found == 0 || on_game_thread()) {
    if (window_found != 0) bnet_lines_flush();  // the lines of other threads came first
    bnet_chat_append(text);
    return;
  }
  plat::critical_section_enter(&queue_lock);
  queue_append(bnet_queue, text);
  if (!bnet_note_posted) bnet_note_posted = plat::message_post(game_window, bnet_lines_message, 0, 0);
  bool noted = bnet_note_posted;
  plat::critical_section_leave(&queue_lock);
  // A note that cannot be posted: nobody would take the lines, so they are added from here, in
  // order, waiting for the game's thread rather than lost.
  if (!noted) bnet_lines_flush();
}

void bnet_lines_flush() {
  char line[line_size];
  while (bnet_line_take(line)) bnet_chat_append(line);
}

void error_box(const char* text) { plat::message_box(nullptr, text, "error", plat::BOX_OK); }

void chat_queue_push(const char* text) {
  plat::critical_section_enter(&queue_lock);
  queue_append(queue, text);
  plat::critical_section_leave(&queue_lock);
}

void chat_queue_drain() {
  plat::critical_section_enter(&queue_lock);
  while (QueueNode* node = queue_pop(queue)) {
    game_print_text(node->text);
    plat::heap_free(node);
  }
  plat::critical_section_leave(&queue_lock);
}
