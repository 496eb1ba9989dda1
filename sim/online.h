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
// A connection of the stand-in's process to ADDRESS:PORT that is not the game's; it stays open.
std::string tcp_connect(const std::string& address, u32 port);
// The Battle.net chat screen: an "SDlgDialog" window with 17 children, the 10th its list.
void chat_screen(bool shown);
// Sends a test server of the scenario (its process id) SIGUSR1 or SIGUSR2 ("usr1", "usr2");
// returns what went wrong, or an empty text.
std::string signal_process(u32 pid, const std::string& name);

}  // namespace sim
