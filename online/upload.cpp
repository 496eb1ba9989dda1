/*
 * Uploads a finished game's replay on its own thread and keeps the per-game ladder state under a
 * lock. upload_start copies the replay path into a heap job and starts upload_thread_main. That
 * thread picks the RS or ladder web host from the realm, posts the file chunk by chunk, ends with
 * a final post and frees the job. wgtour_game_start records whether a game is a ladder game, and
 * ladder_game_take returns and clears that record. wgt_game_lock_init must run before either one.
 */
#include "online/upload.h"

#include <cstdio>
#include <cstring>

#include "core/print.h"
#include "core/text.h"
#include "online/form_post.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/realm.h"
#include "online/servers.h"
#include "online/wgt_session.h"

u32 wgtour_game = 0;
u32 game_number = 0;

namespace {

plat::CriticalSection game_state_lock;

constexpr char thread_not_started[] = "Critical error: WGTour thread not started. Restart BW/launcher.";

// The replay's size, or false when it cannot be opened (or is too large to post).
bool replay_size(const char* path, u32* size) {
  std::FILE* file = plat::file_open(path, "rb");
  if (file == nullptr) return false;
  // A failed seek or ftell yields -1 and is refused, as is a size beyond 32 bits.
  long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1L;
  std::fclose(file);
  if (end < 0 || static_cast<unsigned long>(end) > 0xFFFFFFFFul) return false;
  *size = static_cast<u32>(end);
  return true;
}

struct Upload {
  WebHost host{};
  const char* prefix = "[WGT]";  // or "[RS]"
  const UploadJob* job = nullptr;
  // Holds up to ten decimal digits and the terminator.
  char game_id[12] = {};
  // One budget for every post of the upload, chunks and final post together. Once five retries
  // have been spent, later failures are not retried.
  u32 retries = upload_retry_budget;
  char answer[upload_answer_size] = {};
};

bool post_chunk(Upload& u, u32 index) {
  char chunk_number[12];
  format_text(chunk_number, sizeof chunk_number, "%u", index);
  const FormPair pairs[] = {{"gameid", u.game_id}, {"action", "postreplay"}, {"chunkno", chunk_number}};
  return form_post(u.host, upload_object_path, u.job->replay_path, pairs, 3, index, u.answer, sizeof u.answer);
}

bool post_final(Upload& u) {
  const FormPair pairs[] = {{"gameid", u.game_id}, {"action", "finishreplay"}};
  // The final post carries no file (null path, index 0), only the game id and the finishing
  // action.
  return form_post(u.host, upload_object_path, nullptr, pairs, 2, 0, u.answer, sizeof u.answer);
}

void run_upload(Upload& u) {
  u32 size = 0;
  if (!replay_size(u.job->replay_path, &size)) {
    // Nothing can be sent, and a final post would close an empty replay on the server.
    chat_print(PRINT_ERROR, "%s Can not open the replay \"%s\" to send it.", u.prefix, u.job->replay_path);
    return;
  }
  // Rounded up and computed in 64 bits: one byte over a whole number of chunks adds a chunk. A
  // zero-byte file gives no chunk, so only the final post is sent.
  u32 chunks = static_cast<u32>((static_cast<u64>(size) + upload_chunk_size - 1) / upload_chunk_size);

  for (u32 index = 0; index < chunks; ++index) {
    // Taken before the first attempt, so the pause below also covers the retries' waits.
    u32 started = plat::tick_count();
    bool sent = post_chunk(u, index);
    while (!sent && u.retries > 0) {
      chat_print(PRINT_ERROR, "%s Unable to connect to server to send replay (chunk %d).", u.prefix,
                 static_cast<int>(index));
      plat::sleep_ms(upload_retry_pause_ms);
      --u.retries;
      sent = post_chunk(u, index);
    }
    // Spares the web host: the pause grows with the time the host needed.
    plat::sleep_ms((plat::tick_count() - started) / 2);
    if (!sent) {
      chat_print(PRINT_LOG, "%s Game replay post failed", u.prefix);
      return;
    }
    // An answer value of 2 ends the upload without the final post.
    if (answer_value(u.answer) == 2) {
      chat_print(PRINT_LOG, "[WGT] Aborting upload, someone is already sending this replay...");
      return;
    }
  }

  bool sent = post_final(u);
  while (!sent && u.retries > 0) {
    chat_print(PRINT_ERROR, "[RS] Unable to connect to server to send replay end info.");
    plat::sleep_ms(upload_retry_pause_ms);
    --u.retries;
    sent = post_final(u);
  }
  // The upload counts as finished only when the final post went through and its answer reads as 1.
  if (sent && answer_value(u.answer) == 1)
    chat_print(PRINT_LOG, "%s Replay upload finished...", u.prefix);
  else
    chat_print(PRINT_LOG, "%s Replay finalization failed.", u.prefix);
}

void upload_job_free(UploadJob* job) {
  if (job == nullptr) return;
  plat::heap_free(job->replay_path);
  plat::heap_free(job);
}

}  // namespace

void wgt_game_lock_init() { plat::critical_section_init(&game_state_lock); }

void wgtour_game_start() {
  // The session flags are read before the lock is taken; only the two per-game values are written
  // under it.
  bool ladder_game = wgt_session.logged_in.load() != 0 && wgt_session.wgtour_session.load() != 0;
  plat::critical_section_enter(&game_state_lock);
  game_number = 0;
  wgtour_game = ladder_game ? 1 : 0;
  plat::critical_section_leave(&game_state_lock);
  if (!ladder_game) return;
  chat_print(PRINT_LOG, "Starting WGTour game.");
  if (thread_started.load() == 0) chat_print(PRINT_CRITICAL, "%s", thread_not_started);
}

LadderGame ladder_game_take() {
  plat::critical_section_enter(&game_state_lock);
  // Reading and clearing in one critical section means a second take for the same game sees no
  // ladder game.
  LadderGame game{wgtour_game != 0, game_number};
  wgtour_game = 0;
  game_number = 0;
  plat::critical_section_leave(&game_state_lock);
  return game;
}

void wgtour_game_result(u32) {
  if (launcher_enabled.load() == 0) return;
  chat_print(PRINT_LOG, "Preparing result to be sent to server...");
  if (thread_started.load() == 0) chat_print(PRINT_CRITICAL, "%s", thread_not_started);
}

UploadJob* upload_job_create(u32 game_id, const char* replay_path) {
  std::size_t length = std::strlen(replay_path);
  auto* job = static_cast<UploadJob*>(plat::heap_alloc(sizeof(UploadJob)));
  char* path = static_cast<char*>(plat::heap_alloc(static_cast<u32>(length + 1)));
  // Both blocks are requested before either is checked; when either is missing, both go to
  // heap_free.
  if (job == nullptr || path == nullptr) {
    plat::heap_free(job);
    plat::heap_free(path);
    return nullptr;
  }
  // length + 1 copies the terminator too.
  std::memcpy(path, replay_path, length + 1);
  job->game_id = game_id;
  job->replay_path = path;
  return job;
}

unsigned PLAT_CALLBACK upload_thread_main(void* arg) {
  auto* job = static_cast<UploadJob*>(arg);
  // No realm known (0) is no RusSrv game, even with the RusSrv address set to 0.
  u32 realm = realm_address();
  bool rs = realm != 0 && realm == servers.rusrv;
  Upload upload;
  upload.host = rs ? servers.rs_web : servers.ladder_web;
  upload.prefix = rs ? "[RS]" : "[WGT]";
  upload.job = job;
  format_text(upload.game_id, sizeof upload.game_id, "%u", job->game_id);
  run_upload(upload);
  // Reached on every path out of run_upload, since the thread owns the job.
  upload_job_free(job);
  return 0;
}

void upload_start(u32 game_id, const char* replay_path) {
  if (launcher_enabled.load() == 0) return;
  if (replay_path == nullptr || replay_path[0] == '\0') return;
  UploadJob* job = upload_job_create(game_id, replay_path);
  if (job != nullptr) chat_print(PRINT_LOG, "[WGT] Sending replay to server...");
  // A failed job allocation skips thread creation, so both failures end at the same error box.
  plat::ThreadHandle thread = job != nullptr ? plat::thread_start(upload_thread_main, job) : nullptr;
  if (thread == nullptr) {
    upload_job_free(job);
    error_box("[WGT] Can not create the replay thread");
    return;
  }
  // Only this side's handle is closed; the started thread keeps the job and frees it itself.
  plat::thread_close(thread);
}
