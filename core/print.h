#pragma once
// The one print routine of the plugin, its queue for the game's chat area, and the debug log.
#include <atomic>

#include "platform/gui.h"
#include "platform/types.h"

// Levels of chat_print.
enum : u32 {
  PRINT_CRITICAL = 0,  // message box "Velkor Critical Error"; on the game's thread during a game, as PRINT_ERROR
  PRINT_ERROR = 1,     // error or warning shown to the player
  PRINT_INFO = 2,      // information shown to the player
  PRINT_LOG = 3,       // log line
  PRINT_LOG_TOO = 4,   // treated as PRINT_LOG
};

void chat_print(u32 level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// What chat_print shows for a finished text, without the debug log (and its copy in the
// configuration window's log pane): for a secret the player must see once.
void chat_show(u32 level, const char* text);

// A line for the Battle.net chat list, from any thread. Adding to the list sends the game's
// thread a message and waits until that thread takes it, so a thread that holds a lock the
// game's thread waits for would hang both: other threads queue the line and post the game's
// window a note, and its procedure adds what is queued on the game's thread.
void bnet_print(const char* text);
// The note, and what the game window's procedure does with it: adds the queued lines in order.
// The game's thread only.
inline constexpr u32 bnet_lines_message = plat::WM_APP_ + 0x3E1;
void bnet_lines_flush();

void chat_queue_push(const char* text);
// Another program's text at level 2 (the IM bridge), not logged: in a game through a queue of
// its own that holds at most 128 lines, outside one in the Battle.net list.
void chat_show_outside(const char* text);
// Shows every queued line of the plugin in push order, then at most 16 lines of other programs,
// and once their queue is empty a line "... N lines dropped" for those it refused; the game's
// thread only (the frame handler).
void chat_queue_drain();
// The print-queue lock, created at start-up.
void chat_queue_init();
// The lines waiting in each queue.
struct QueuedLines {
  u32 chat_area;
  u32 other_programs;
  u32 battle_net_list;
};
QueuedLines chat_queue_counts();

// A plain message box with the caption "error" (start-up and installation problems); on the
// game's thread during a game, a PRINT_ERROR line instead.
void error_box(const char* text);

// While the library's entry point runs (the loader lock held) no box may wait for the player:
// from boxes_hold() on, the boxes of chat_print's critical level and of error_box wait (up to
// eight; the log has every line) until held_boxes_show(), which the start-up's own thread calls
// once the lock is free. The entry point's thread holds; one thread shows, after it.
void boxes_hold();
void held_boxes_show();
// No thread will show them (it could not start): their texts go to the chat area and the log
// (PRINT_ERROR) instead, and boxes show again.
void held_boxes_drop();

void debug_log_write(const char* text);
// Where every line of the debug log goes besides the file (the configuration window's log
// pane); null: the file only. Set at start-up; any thread logs.
void debug_log_mirror_set(void (*mirror)(const char* line));
// Set once the banner has been written in this process.
extern std::atomic<bool> log_banner_written;
