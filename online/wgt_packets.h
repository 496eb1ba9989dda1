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

// The player request's auth field: the MD5 text of the decimal text of the 32-bit sum
// session_key + sequence + 7, zero-filled; false when the system offers no digest.
bool wgt_auth_text(u32 session_key, u32 sequence, char auth[64]);
// The session key's 10 bytes of decimal text as a number: leading digits only, as strtoul
// reads them on the game's 32-bit system (a larger number gives 4294967295).
u32 wgt_session_key_value(const char text[wgt_session_key_size]);
