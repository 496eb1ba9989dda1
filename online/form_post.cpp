/*
 * Sends one multipart form post to a web host and judges how it went. form_post builds the body
 * with a time-seeded boundary, posts it into the caller's answer buffer and frees the body. It
 * then hands the reply to form_post_answer, which prints each failed step and accepts only a post
 * that was sent and answered with a 2xx status.
 */
#include "online/form_post.h"

#include "core/print.h"
#include "platform/http.h"
#include "platform/platform.h"

bool form_post(const WebHost& host, const char* object_path, const char* file_path, const FormPair* pairs,
               u32 pair_count, u32 chunk_index, char* answer, u32 answer_size) {
  // Emptied first, so a return before the post leaves an empty answer.
  if (answer_size > 0) answer[0] = '\0';
  char boundary[boundary_length + 1];
  multipart_boundary(plat::calendar_seconds(), boundary);
  MultipartBody body;
  if (!multipart_build(boundary, pairs, pair_count, file_path, chunk_index, &body)) {
    chat_print(PRINT_ERROR, "Can not read chunk %u of the replay \"%s\"", chunk_index,
               file_path != nullptr ? file_path : "");
    return false;
  }

  plat::HttpForm form{host.name, host.port, object_path, boundary, body.data, body.length,
                      post_connect_timeout_ms, post_send_timeout_ms, post_receive_timeout_ms, post_total_timeout_ms};
  plat::HttpReply reply;
  reply.body = answer;
  reply.body_size = answer_size;
  bool sent = plat::http_post_form(form, &reply);
  // Freed before the reply is judged: the answer lives in the caller's buffer, not in the body.
  multipart_free(&body);
  return form_post_answer(sent, reply);
}

bool form_post_answer(bool sent, const plat::HttpReply& reply) {
  for (u32 i = 0; i < reply.failure_count; ++i) {
    u32 error = reply.failures[i].error;
    chat_print(PRINT_ERROR, "%s failed, error = %d (0x%x)\n", plat::http_step_name(reply.failures[i].step),
               static_cast<int>(error), error);
  }
  if (!sent) return false;
  if (reply.status < 200 || reply.status > 299) {
    // An answer of the server's failure (or of a proxy's) is no answer of the page.
    chat_print(PRINT_ERROR, "Server answered with status %u", reply.status);
    // reply.body is the caller's answer buffer, so a 404 page's text never reaches the caller.
    if (reply.body_size > 0) reply.body[0] = '\0';
    return false;
  }
  return true;
}
