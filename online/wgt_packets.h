#pragma once
// The ladder's packets as they travel: 32-bit little-endian integers and fixed-size text
// fields that hold a NUL-terminated text and zeros after it.
#include <bit>

#include "platform/types.h"

static_assert(std::endian::native == std::endian::little, "the records are the wire's bytes");

enum : u32 {
  WGT_COMMAND_LOGIN = 1,
  WGT_COMMAND_PLAYER_REQUEST = 7,
  WGT_CLIENT_VERSION = 18,
};

struct InitPacket {  // sent first in every exchange
  u32 command;
  u32 sequence;
  char auth[64];  // login: zero; player request: the MD5 text of (session_key + sequence + 7)
};
static_assert(sizeof(InitPacket) == 72);

struct LoginPacket {
  char account[64];
  char reserved[64];
  u32 wants_wgtour;
  u32 realm_address;  // first octet most significant
  u32 client_version;
};
static_assert(sizeof(LoginPacket) == 140);

inline constexpr int wgt_reply_size = 3;        // "ERR", "OLD", "NEW" or an acceptance
inline constexpr int wgt_new_text_size = 32;    // user name and password after "NEW"
inline constexpr int wgt_session_key_size = 10; // decimal text
inline constexpr int wgt_player_name_size = 64;
inline constexpr std::size_t wgt_player_name_max = 62;

// The server's answer to a login packet, as it comes after the packet: three bytes ("ERR",
// "OLD", "NEW" or anything else for an acceptance), after "NEW" the user name and password
// (NUL-padded fields of 32 bytes), then, when the client asked for a WGTour session, the key
// (10 bytes of decimal text).
enum class WgtLoginAnswer : u8 {
  accepted,
  lost,                     // the reply or the key could not be received
  refused,                  // "ERR"
  outdated,                 // "OLD"
  registration_unreadable,  // "NEW" without two whole, terminated texts
};
struct WgtLoginReply {
  WgtLoginAnswer answer = WgtLoginAnswer::lost;
  bool registered = false;  // "NEW" came with the account below (announced even if the key is lost)
  char user[wgt_new_text_size] = {};
  char password[wgt_new_text_size] = {};
  u32 session_key = 1;      // 1 without a WGTour session
};
// Receives exactly length bytes; false when they do not come.
using WgtReceive = bool (*)(void* buffer, i32 length, void* context);
// Reads the answer with receive (the session's socket, or bytes in memory); each stage the
// reading passes is counted by stage(), for the lock's diagnostics, when given.
WgtLoginReply wgt_login_reply_read(bool wants_key, WgtReceive receive, void* context, void (*stage)() = nullptr);

// The player request's auth field: the MD5 text of the decimal text of the 32-bit sum
// session_key + sequence + 7, zero-filled; false when the system offers no digest.
bool wgt_auth_text(u32 session_key, u32 sequence, char auth[64]);
// The session key's 10 bytes of decimal text as a number: leading digits only, as strtoul
// reads them on the game's 32-bit system (a larger number gives 4294967295).
u32 wgt_session_key_value(const char text[wgt_session_key_size]);
