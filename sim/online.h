#pragma once
// The stand-in's online side: Battle.net (the module battle.snp with the account name, the
// game's real TCP connection to its server, on which the stand-in listens itself so that the
// kernel's table shows it, and the chat screen), other connections of the process, and the
// servers a player configures in Velkor.ini.
#include <string>

#include "platform/types.h"

namespace sim {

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
