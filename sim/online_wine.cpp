// The Windows build's online side under Wine: battle.snp is a real library (the build's stand-in
// module, loaded by that name) with the account name in its image, the game's connection to its
// server is a real loopback connection on which StarCraft.exe listens itself, and the chat
// screen is a real dialog window of the game's class, owned by the game's thread.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/net.h"
#include "platform/win32/endpoint.h"
#include "sim/online.h"
#include "sim/other_process_wine.h"
#include "sim/window_wine.h"
#include "sim/world.h"

namespace sim {

namespace {

constexpr long hold_connect_limit_s = 30;  // a Wine process under qemu takes seconds to start

HMODULE battle_snp = nullptr;

// Both ends of the game's connection and the listener StarCraft.exe accepted it on.
struct Connection {
  SOCKET listener = INVALID_SOCKET, client = INVALID_SOCKET, server = INVALID_SOCKET;
};
Connection game_connection;
HWND chat_dialog = nullptr;
WNDPROC list_procedure = nullptr;

void close_connection(Connection* c) {
  for (SOCKET* s : {&c->client, &c->server, &c->listener}) {
    if (*s != INVALID_SOCKET) closesocket(*s);
    *s = INVALID_SOCKET;
  }
}

SOCKET listen_at(u32 address, u16 port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in at = plat::endpoint(address, port);
  if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(s, 1) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

bool start_winsock() {
  static bool started = false;
  WSADATA data;
  if (!started) started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  return started;
}

// Listens at ADDRESS:PORT, a free address of the block for "a.b.c.*" (2 to 254).
std::string listen_in_block(const std::string& address, u16 port, Connection* c, u32* chosen) {
  if (!start_winsock()) return "no Winsock";
  u32 first = 0, last = 0;
  if (!address_range(address, &first, &last)) return "bad address " + address;
  for (*chosen = first; *chosen <= last && (c->listener = listen_at(*chosen, port)) == INVALID_SOCKET; ++*chosen) {
  }
  if (c->listener == INVALID_SOCKET) return "no free address " + address + " for port " + std::to_string(port);
  return "";
}

// Listens at ADDRESS:6112 and connects to it from the same address, as the stand-in does.
std::string open_connection(const std::string& address, Connection* c) {
  u32 chosen = 0;
  std::string problem = listen_in_block(address, static_cast<u16>(bnet_port), c, &chosen);
  if (!problem.empty()) return problem;
  c->client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in from = plat::endpoint(chosen, 0);
  sockaddr_in to = plat::endpoint(chosen, static_cast<u16>(bnet_port));
  if (c->client == INVALID_SOCKET || bind(c->client, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(c->client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
      (c->server = accept(c->listener, nullptr, nullptr)) == INVALID_SOCKET) {
    close_connection(c);
    return "cannot connect to " + address;
  }
  return "";
}

std::vector<Connection> other_connections;

// The chat list: what the plugin adds to it is printed; the list itself runs as a list box.
LRESULT CALLBACK chat_list(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == LB_ADDSTRING && lparam != 0) say("bnet " + visible(reinterpret_cast<const char*>(lparam)));
  return CallWindowProcA(list_procedure, list, message, wparam, lparam);
}

}  // namespace

void bnet_reset() {
  bnet_leave();
  for (Connection& c : other_connections) close_connection(&c);
  other_connections.clear();
  chat_screen(false);
}

std::string bnet_connect(const std::string& address, const std::string& account) {
  if (account.size() >= account_name_size) return "the account name is too long";
  bnet_leave();
  // The module loads first, the connection follows, the account name comes with the logon.
  std::string file = library_path("battle.snp");
  battle_snp = LoadLibraryA(file.c_str());
  if (battle_snp == nullptr) return "cannot load " + file + " (error " + std::to_string(GetLastError()) + ")";
  char* name = reinterpret_cast<char*>(battle_snp) + account_name_offset;
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(name, &region, sizeof region) == 0 || region.AllocationBase != battle_snp ||
      (region.Protect != PAGE_READWRITE && region.Protect != PAGE_WRITECOPY) ||
      static_cast<char*>(region.BaseAddress) + region.RegionSize < name + account_name_size)
    return "battle.snp has no writable account name at its offset 0x3C538";
  std::memset(name, 0, account_name_size);
  std::string problem = open_connection(address, &game_connection);
  if (!problem.empty()) return problem;
  std::memcpy(name, account.data(), account.size());
  return "";
}

void bnet_leave() {
  close_connection(&game_connection);
  if (battle_snp != nullptr) FreeLibrary(battle_snp);
  battle_snp = nullptr;
}

void chat_screen(bool shown) {
  if (chat_dialog != nullptr) DestroyWindow(chat_dialog);
  chat_dialog = nullptr;
  if (!shown) return;
  chat_dialog = create_top_level_window({.class_name = "SDlgDialog", .class_procedure = DefWindowProcA, .title = "",
                                         .style = WS_POPUP, .extended_style = 0, .width = 640, .height = 480});
  if (chat_dialog == nullptr) return;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // Children are linked in the order they are made: the first is the dialog's first child.
  for (int child = 1; child <= chat_screen_children; ++child) {
    bool list = child == chat_list_child;
    HWND control = CreateWindowExA(0, list ? "ListBox" : "Static", "", WS_CHILD, 0, 0, 10, 10, chat_dialog, nullptr,
                                   instance, nullptr);
    if (list && control != nullptr)
      list_procedure = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chat_list)));
  }
}

std::string tcp_connect(const std::string& address, u32 port) {
  Connection c;
  u32 chosen = 0;
  std::string problem = listen_in_block(address, static_cast<u16>(port), &c, &chosen);
  if (!problem.empty()) return problem;
  // Another process connects and holds its end, so that the system's tables name another owner.
  char arguments[32];
  std::snprintf(arguments, sizeof arguments, "%u.%u.%u.%u %u", chosen >> 24, (chosen >> 16) & 0xFF, (chosen >> 8) & 0xFF,
                chosen & 0xFF, static_cast<unsigned>(port));
  if (!start_other_process(hold_connection_option, arguments)) {
    close_connection(&c);
    return "cannot start the process that holds the connection";
  }
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(c.listener, &ready);
  timeval limit{hold_connect_limit_s, 0};
  if (select(0, &ready, nullptr, nullptr, &limit) != 1 || (c.server = accept(c.listener, nullptr, nullptr)) == INVALID_SOCKET) {
    close_connection(&c);
    return "the process that holds the connection did not connect to " + address;
  }
  other_connections.push_back(c);
  return "";
}

void hold_connection(const char* address, const char* port) {
  u32 at = 0;
  u32 number = static_cast<u32>(std::strtoul(port, nullptr, 10));
  if (!start_winsock() || !plat::parse_ipv4(address, &at)) ExitProcess(2);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = plat::endpoint(at, static_cast<u16>(number));
  if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) ExitProcess(3);
  Sleep(INFINITE);
  ExitProcess(0);
}

// A Windows program cannot signal a Linux process: the scenario's runner (run_scenario.py)
// sends the signal to its server when asked on the standard error.
std::string signal_process(u32 pid, const std::string& name) {
  if (name != "usr1" && name != "usr2") return "the signal is usr1 or usr2";
  std::fprintf(stderr, "signal %u %s\n", static_cast<unsigned>(pid), name.c_str());
  std::fflush(stderr);
  return "";
}

}  // namespace sim
