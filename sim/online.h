#pragma once
// The stand-in's online side: Battle.net (the module battle.snp with the account name, the
// game's real TCP connection to its server, on which the stand-in listens itself so that the
// kernel's table shows it, and the chat screen), other connections of the process, and the
// servers a player configures in Velkor.ini.
#include <string>

#include "platform/types.h"

namespace sim {

// Battle.net as the game has it: the module's account name, the server's port, the chat screen.
inline constexpr u32 account_name_offset = 0x3C538;
inline constexpr u32 account_name_size = 0x100;
inline constexpr u32 bnet_port = 6112;
inline constexpr int chat_screen_children = 17;
inline constexpr int chat_list_child = 10;

// The addresses ADDRESS stands for: a dotted address, or "a.b.c.*" for 2 to 254 of its block.
bool address_range(const std::string& address, u32* first, u32* last);

void bnet_reset();
// ADDRESS is dotted; a last part "*" picks a free address of the block (2 to 254). Each
// returns what went wrong, or an empty text.
std::string bnet_connect(const std::string& address, const std::string& account);
void bnet_leave();
// A connection to ADDRESS:PORT that another process holds (another program of the machine); it
// stays open until the stand-in ends.
std::string tcp_connect(const std::string& address, u32 port);
// The Windows build: StarCraft.exe started with this option and ADDRESS PORT is that other
// process; it connects and waits until it is ended.
inline constexpr char hold_connection_option[] = "--hold-connection";
[[noreturn]] void hold_connection(const char* address, const char* port);
// The Battle.net chat screen: an "SDlgDialog" window with 17 children, the 10th its list.
void chat_screen(bool shown);
// Sends a test server of the scenario (its process id) SIGUSR1 or SIGUSR2 ("usr1", "usr2");
// returns what went wrong, or an empty text.
std::string signal_process(u32 pid, const std::string& name);

}  // namespace sim
