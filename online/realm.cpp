// The game's Battle.net connection in the system's connection table, and the realm it leads to.
#include "online/realm.h"

#include <atomic>
#include <cstring>

#include "core/game_access.h"
#include "core/print.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/servers.h"
#include "online/wgt_session.h"
#include "platform/connections.h"
#include "platform/dynamic.h"
#include "state/settings.h"

u32 prescan_ports[prescan_max];
u32 prescan_count = 0;

namespace {

// Written by the launcher thread (and by the ladder's shut-down, which forgets the server);
// read by the game's thread at a game's end and by the upload.
std::atomic<u32> detected_realm{0};
std::atomic<u8> on_europe{0};

constexpr u32 table_start_size = 6144;
constexpr u32 table_size_limit = 64u << 20;
constexpr u32 nt_family_below = 0x80000000u;
constexpr u32 not_enough_memory = 8;

// Fields in network order to host numbers, whatever the host's byte order.
u32 host_address(u32 field) {
  u8 b[4];
  std::memcpy(b, &field, sizeof b);
  return static_cast<u32>(b[0]) << 24 | static_cast<u32>(b[1]) << 16 | static_cast<u32>(b[2]) << 8 | b[3];
}

u16 host_port(u32 field) {
  u8 b[4];
  std::memcpy(b, &field, sizeof b);
  return static_cast<u16>(b[0] << 8 | b[1]);
}

bool prescanned(u32 local_port) {
  for (u32 i = 0; i < prescan_count; ++i)
    if (prescan_ports[i] == local_port) return true;
  return false;
}

// An established connection of some process to Battle.net's port.
bool bnet_connection(u32 state, u32 remote_port) {
  return host_port(remote_port) == bnet_port && state == plat::TCP_STATE_ESTABLISHED;
}

// One of them that was not there before the game connected.
bool new_bnet_connection(u32 state, u32 local_port, u32 remote_port) {
  return bnet_connection(state, remote_port) && !prescanned(local_port);
}

// One GetTcpTable (sorted) into a block of the process heap of the given size; null when the
// call failed, with its answer in *result and the size it asked for in *size. The rows read
// are never more than the block holds.
plat::TcpTable* read_tcp_table(u32* size, u32* result) {
  if (*size < sizeof(plat::TcpTable)) *size = sizeof(plat::TcpTable);
  u32 capacity = *size;
  auto* table = static_cast<plat::TcpTable*>(plat::heap_alloc(capacity));
  if (table == nullptr) {
    *result = not_enough_memory;
    return nullptr;
  }
  *result = plat::tcp_table_get(table, size, true);
  if (*result != plat::NO_ERROR_) {
    plat::heap_free(table);
    return nullptr;
  }
  u32 fits = (capacity - sizeof(u32)) / sizeof(plat::TcpRow);
  if (table->count > fits) table->count = fits;
  return table;
}

// The game's own new connection to Battle.net in an extended table: a second game or another
// client on the same machine owns its connections under another process id.
bool own_connection(const plat::TcpExTable& table, u32* address) {
  u32 own = plat::current_process_id();
  for (u32 i = 0; i < table.count; ++i) {
    const plat::TcpExRow& row = table.rows[i];
    if (row.process_id == own && new_bnet_connection(row.state, row.local_port, row.remote_port)) {
      *address = host_address(row.remote_address);
      return true;
    }
  }
  return false;
}

// GetExtendedTcpTable into a block of the process heap, grown while the table outgrows it (other
// programs may open connections between two calls). False when the table cannot be read.
bool detect_in_extended_table(plat::ExtendedTableFunction get_table, u32* address) {
  u32 size = table_start_size;
  for (int attempt = 0; attempt < 4 && size <= table_size_limit; ++attempt) {
    u32 capacity = size;
    auto* table = static_cast<plat::TcpExTable*>(plat::heap_alloc(capacity));
    if (table == nullptr) return false;
    u32 result = get_table(table, &size, 1, plat::AF_INET_, plat::TCP_TABLE_OWNER_PID_ALL_, 0);
    if (result == plat::NO_ERROR_) {
      u32 fits = (capacity - sizeof(u32)) / sizeof(plat::TcpExRow);
      if (table->count > fits) table->count = fits;
      bool found = own_connection(*table, address);
      plat::heap_free(table);
      return found;
    }
    plat::heap_free(table);
    if (result != plat::ERROR_INSUFFICIENT_BUFFER_ || size <= capacity) return false;
  }
  return false;
}

// The tables that tell each connection's process: GetExtendedTcpTable where the system has it
// (every Windows since XP SP2), else the older functions that Vista dropped. False when the
// system has neither or the table cannot be read.
bool detect_by_owner(u32* address) {
  plat::LibraryHandle iphlpapi = plat::library_load("iphlpapi.dll");
  if (iphlpapi == nullptr) return false;
  bool found = false;
  auto extended = reinterpret_cast<plat::ExtendedTableFunction>(plat::library_symbol(iphlpapi, "GetExtendedTcpTable"));
  auto tcp_ex = reinterpret_cast<plat::TcpExTableFunction>(plat::library_symbol(iphlpapi, "AllocateAndGetTcpExTableFromStack"));
  auto udp_ex = reinterpret_cast<plat::UdpExTableFunction>(plat::library_symbol(iphlpapi, "AllocateAndGetUdpExTableFromStack"));
  plat::TcpExTable* table = nullptr;
  if (extended != nullptr) {
    found = detect_in_extended_table(extended, address);
  } else if (tcp_ex != nullptr && udp_ex != nullptr &&
             tcp_ex(&table, 1, plat::process_heap(), 0, plat::AF_INET_) == plat::NO_ERROR_ && table != nullptr) {
    found = own_connection(*table, address);
    plat::heap_free(table);
  }
  plat::library_free(iphlpapi);
  return found;
}

const char* realm_message(Realm realm) {
  switch (realm) {
    case Realm::us_east: return "You have connected to US East";
    case Realm::us_west: return "You have connected to US West";
    case Realm::europe: return "You have connected to Europe";
    case Realm::asia: return "You have connected to Asia";
    case Realm::bnetx: return "You have connected to Bnet-X";
    case Realm::netcraft: return "You have connected to NetCraft";
    case Realm::rusrv: return "You have connected to RusSrv";
    case Realm::unknown: break;
  }
  return "You have connected to unknown host.";
}

// The 255 addresses of a block: the first three octets, and a last octet 0 to 254.
bool in_block(u32 address, u32 block) {
  return (address & 0xFFFFFF00u) == (block & 0xFFFFFF00u) && (address & 0xFFu) != 0xFFu;
}

}  // namespace

u32 realm_address() { return detected_realm.load(); }
void realm_set(u32 address) { detected_realm.store(address); }
void realm_forget() { detected_realm.store(0); }
void realm_leave() {
  detected_realm.store(0);
  on_europe.store(0);
}
bool realm_on_europe() { return on_europe.load() != 0; }
void realm_europe_set(bool on) { on_europe.store(on ? 1 : 0); }

void realm_prescan() {
  prescan_count = 0;
  u32 size = table_start_size;
  u32 result = 0;
  plat::TcpTable* table = read_tcp_table(&size, &result);
  if (result == plat::ERROR_INSUFFICIENT_BUFFER_ && size <= table_size_limit) table = read_tcp_table(&size, &result);
  if (table == nullptr) {
    chat_print(PRINT_ERROR, "Prescan failed, you might have conflicts with other Battle.Net connections.");
    return;
  }
  // Beyond 256 connections the rest are not remembered (and may be taken for the game's).
  for (u32 i = 0; i < table->count && prescan_count < prescan_max; ++i) {
    const plat::TcpRow& row = table->rows[i];
    if (bnet_connection(row.state, row.remote_port)) prescan_ports[prescan_count++] = row.local_port;
  }
  plat::heap_free(table);
}

u32 realm_detect() {
  if (!battle_snp_loaded()) return 0;
  u32 address = 0;
  if (plat::system_version() < nt_family_below && detect_by_owner(&address)) return address;
  plat::TcpTable* table = nullptr;
  u32 result = plat::ERROR_INSUFFICIENT_BUFFER_;
  for (u32 capacity = table_start_size; table == nullptr && result == plat::ERROR_INSUFFICIENT_BUFFER_ &&
                                        capacity <= table_size_limit;
       capacity *= 2) {
    u32 size = capacity;
    table = read_tcp_table(&size, &result);
  }
  if (table == nullptr) return 0;
  for (u32 i = 0; i < table->count; ++i) {
    const plat::TcpRow& row = table->rows[i];
    if (new_bnet_connection(row.state, row.local_port, row.remote_port)) {
      address = host_address(row.remote_address);
      break;
    }
  }
  plat::heap_free(table);
  return address;
}

Realm realm_of(u32 address) {
  if (address == 0) return Realm::unknown;
  if (in_block(address, servers.useast)) return Realm::us_east;
  if (in_block(address, servers.uswest)) return Realm::us_west;
  if (in_block(address, servers.europe)) return Realm::europe;
  if (in_block(address, servers.asia)) return Realm::asia;
  if (address == servers.bnetx) return Realm::bnetx;
  if (address == servers.netcraft) return Realm::netcraft;
  if (address == servers.rusrv) return Realm::rusrv;
  return Realm::unknown;
}

void realm_announce(u32 address) {
  Realm realm = realm_of(address);
  chat_print(PRINT_ERROR, "%s", realm_message(realm));
  switch (realm) {
    case Realm::europe:
      realm_europe_set(true);
      if (alwayswgt != 0) {
        wgtour_login_set(1);
      }
      break;
    case Realm::bnetx: wgt_session.quiet = 1; break;
    case Realm::unknown: chat_print(PRINT_ERROR, "Host: %u", static_cast<unsigned>(address)); break;
    default: break;
  }
}
