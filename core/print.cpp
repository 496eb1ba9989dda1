#include "core/print.h"

#include <cstdarg>
#include <cstring>

#include "core/game_access.h"
#include "core/game_calls.h"
#include "core/game_window.h"
#include "core/plugin_state.h"
#include "core/spin_flag.h"
#include "core/text.h"
#include "platform/gui.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t line_size = 512;
constexpr std::size_t player_line_max = 255;
constexpr char critical_caption[] = "Velkor Critical Error";
constexpr char error_prefix = 0x06;  // the game's colour code for error lines
// Another program's lines (the IM bridge's datagrams) must not flood the game: their queue, and
// the Battle.net list's, hold at most this many, the rest are counted; a frame shows at most a
// few of them. The plugin's own lines for the chat area all show.
constexpr u32 queued_lines_max = 128;
constexpr u32 outside_lines_per_frame = 16;
constexpr u32 unlimited = ~0u;

struct QueueNode {
  char text[line_size];
  QueueNode* next;
};

struct QueueHeader {
  QueueNode* head;
  QueueNode* tail;
  u32 count;
  u32 dropped;  // lines refused since the queue was last emptied
};

plat::CriticalSection queue_lock;  // guards the queues
QueueHeader* queue = nullptr;       // lines for the game's chat area
QueueHeader* bnet_queue = nullptr;  // lines for the Battle.net list that wait for the game's thread
QueueHeader* outside_queue = nullptr;  // another program's lines for the game's chat area
bool bnet_note_posted = false;      // a note is on its way to the game's window

// Appends a copy of text (the lock held); a line without memory for it is dropped, one beyond
// the queue's limit is counted.
void queue_append(QueueHeader*& header, const char* text, u32 limit) {
  if (header == nullptr) {
    header = static_cast<QueueHeader*>(plat::heap_alloc(sizeof(QueueHeader)));
    if (header != nullptr) *header = QueueHeader{nullptr, nullptr, 0, 0};
  }
  if (header != nullptr && header->count >= limit) {
    ++header->dropped;
    return;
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
  ++header->count;
}

// Unlinks the oldest line (the lock held); null when none waits.
QueueNode* queue_pop(QueueHeader* header) {
  if (header == nullptr || header->head == nullptr) return nullptr;
  QueueNode* node = header->head;
  header->head = node->next;
  if (header->head == nullptr) header->tail = nullptr;
  --header->count;
  return node;
}

// Once the queue is empty, the line that counts what it refused (the lock held); false when
// there is nothing to count.
bool queue_dropped_line(QueueHeader* header, char* out) {
  if (header == nullptr || header->head != nullptr || header->dropped == 0) return false;
  format_text(out, line_size, "... %u lines dropped", header->dropped);
  header->dropped = 0;
  return true;
}

// A line may hold a secret (a registration's password): it is not left about in freed memory.
void node_free(QueueNode* node) {
  std::memset(node->text, 0, sizeof node->text);
  plat::heap_free(node);
}

// Takes the oldest Battle.net line waiting; false when none waits.
bool bnet_line_take(char* out) {
  plat::critical_section_enter(&queue_lock);
  QueueNode* node = queue_pop(bnet_queue);
  bool counted = node == nullptr && queue_dropped_line(bnet_queue, out);
  if (node == nullptr && !counted) bnet_note_posted = false;
  plat::critical_section_leave(&queue_lock);
  if (node == nullptr) return counted;
  copy_text(out, line_size, node->text);
  node_free(node);
  return true;
}

bool on_game_thread() { return plat::window_of_current_thread(game_window); }

struct HeldBox {
  char text[line_size];
  const char* caption;
  u32 style;
};
constexpr u32 held_boxes_max = 8;
constexpr u32 held_guard_wait_ms = 1000;
// The game's thread may raise one while the start-up's thread shows them: a short guard.
std::atomic_flag held_guard = ATOMIC_FLAG_INIT;
HeldBox held_boxes[held_boxes_max];
u32 held_count = 0;
bool holding_boxes = false;

// A box of the entry point, kept for later; false when boxes are not held (or the guard stays
// busy: the box is then shown at once).
bool hold_box(const char* text, const char* caption, u32 style) {
  if (!spin_flag_take(held_guard, held_guard_wait_ms, 1)) return false;
  bool held = holding_boxes;
  if (held && held_count < held_boxes_max) {
    HeldBox& box = held_boxes[held_count++];
    copy_text(box.text, sizeof box.text, text);
    box.caption = caption;
    box.style = style;
  }
  held_guard.clear(std::memory_order_release);
  return held;
}

// A box raised on the game's thread during a game stays hidden behind the full-screen game and
// holds its thread until the player switches away (in a multiplayer game, a drop): there the
// text goes to the chat area instead (the frame handler shows what is queued).
bool box_would_hold_game() { return patches_installed != 0 && in_game() && on_game_thread(); }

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
    if (!box_would_hold_game()) {
      if (!hold_box(text, critical_caption, plat::BOX_OK | plat::BOX_ICONERROR))
        plat::message_box(nullptr, text, critical_caption, plat::BOX_OK | plat::BOX_ICONERROR);
      return;
    }
    level = PRINT_ERROR;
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
  if (!game_window_found() || on_game_thread()) {
    if (game_window_found()) bnet_lines_flush();  // the lines of other threads came first
    bnet_chat_append(text);
    return;
  }
  plat::critical_section_enter(&queue_lock);
  queue_append(bnet_queue, text, queued_lines_max);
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

void error_box(const char* text) {
  if (box_would_hold_game())
    chat_print(PRINT_ERROR, "%s", text);  // in the log too, which the box is not
  else if (!hold_box(text, "error", plat::BOX_OK))
    plat::message_box(nullptr, text, "error", plat::BOX_OK);
}

void boxes_hold() {
  if (!spin_flag_take(held_guard, held_guard_wait_ms, 1)) return;
  holding_boxes = true;
  held_guard.clear(std::memory_order_release);
}

namespace {

// Ends the holding and hands out what was held; 0 when the guard stayed busy.
u32 held_boxes_take(HeldBox (&out)[held_boxes_max]) {
  if (!spin_flag_take(held_guard, held_guard_wait_ms, 1)) return 0;
  holding_boxes = false;
  u32 count = held_count;
  std::memcpy(out, held_boxes, count * sizeof(HeldBox));
  held_count = 0;
  held_guard.clear(std::memory_order_release);
  return count;
}

HeldBox taken_boxes[held_boxes_max];  // one thread takes them, once: off its stack

}  // namespace

void held_boxes_drop() {
  u32 count = held_boxes_take(taken_boxes);
  for (u32 i = 0; i < count; ++i) chat_print(PRINT_ERROR, "%s", taken_boxes[i].text);
}

void held_boxes_show() {
  u32 count = held_boxes_take(taken_boxes);
  // Each box waits for the player: never with the guard taken.
  for (u32 i = 0; i < count; ++i)
    plat::message_box(nullptr, taken_boxes[i].text, taken_boxes[i].caption, taken_boxes[i].style);
}

void chat_queue_push(const char* text) {
  plat::critical_section_enter(&queue_lock);
  queue_append(queue, text, unlimited);
  plat::critical_section_leave(&queue_lock);
}

void chat_show_outside(const char* text) {
  if (patches_installed == 0) return;
  if (in_game()) {
    char shown[player_line_max + 1];
    copy_text(shown, sizeof shown, text);
    plat::critical_section_enter(&queue_lock);
    queue_append(outside_queue, shown, queued_lines_max);
    plat::critical_section_leave(&queue_lock);
    return;
  }
  if (bnet_chat_screen_shown()) bnet_print(text);
}

QueuedLines chat_queue_counts() {
  auto count = [](const QueueHeader* header) { return header != nullptr ? header->count : 0u; };
  plat::critical_section_enter(&queue_lock);
  QueuedLines lines{count(queue), count(outside_queue), count(bnet_queue)};
  plat::critical_section_leave(&queue_lock);
  return lines;
}

void chat_queue_drain() {
  plat::critical_section_enter(&queue_lock);
  while (QueueNode* node = queue_pop(queue)) {
    game_print_text(node->text);
    node_free(node);
  }
  for (u32 shown = 0; shown < outside_lines_per_frame; ++shown) {
    QueueNode* node = queue_pop(outside_queue);
    if (node == nullptr) {
      char counted[line_size];
      if (queue_dropped_line(outside_queue, counted)) game_print_text(counted);
      break;
    }
    game_print_text(node->text);
    node_free(node);
  }
  plat::critical_section_leave(&queue_lock);
}
