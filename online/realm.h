#pragma once
// Which Battle.net realm or private server the game is connected to: the connections to
// Battle.net's port that existed before the game connected, the search of the connection
// table, and the realm table with its messages and effects. realm_prescan and realm_detect
// are declared with the launcher thread.
#include "platform/types.h"

inline constexpr u16 bnet_port = 6112;
inline constexpr u32 prescan_max = 256;

// The local-port fields (as the table gives them) of the connections to port 6112 that
// existed before the game connected; written by the launcher thread only.
extern u32 prescan_ports[prescan_max];
extern u32 prescan_count;

enum class Realm { us_east, us_west, europe, asia, bnetx, netcraft, rusrv, unknown };

// The realm table over the configured servers, in its order: a block matches the addresses
// of its first three octets with a last octet 0 to 254.
Realm realm_of(u32 address);
// The game's Battle.net server (IPv4, first octet most significant) as the launcher thread
// found it; 0 while unknown.
u32 realm_address();
void realm_set(u32 address);
// Unknown again (a log-out): the next pass looks for it.
void realm_forget();
// The game left Battle.net: the server is unknown and not Europe's.
void realm_leave();
// The game's server is Battle.net Europe's (realm_announce sets it).
bool realm_on_europe();
void realm_europe_set(bool on);

// Prints the realm's message and applies its effect (Europe: realm_on_europe and, with alwayswgt,
// the "Log to WGTour" switch; Bnet-X: quiet). The unknown host also prints its number.
void realm_announce(u32 address);
