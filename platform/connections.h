#pragma once
// The system's TCP connection table (IP Helper) and what tells the game's own connection from
// others: the extended tables with the owning process, which older systems offer in
// "iphlpapi.dll" and which are looked up at run time, and the process snapshot of Tool Help
// (looked up in "kernel32.dll"). The records have the system's layouts; addresses and ports
// are in network order, as the system gives them.
#include "platform/toolhelp.h"

namespace plat {

enum : u32 {
  NO_ERROR_ = 0,
  ERROR_INVALID_PARAMETER_ = 87,
  ERROR_INSUFFICIENT_BUFFER_ = 122,
  AF_INET_ = 2,
  TCP_STATE_LISTEN = 2,
  TCP_STATE_ESTABLISHED = 5,
};

struct TcpRow {  // MIB_TCPROW
  u32 state;
  u32 local_address;
  u32 local_port;  // the port in network order in the low 16 bits
  u32 remote_address;
  u32 remote_port;
};
struct TcpTable {  // MIB_TCPTABLE: count rows follow
  u32 count;
  TcpRow rows[1];
};

struct TcpExRow {  // MIB_TCPEXROW
  u32 state;
  u32 local_address;
  u32 local_port;
  u32 remote_address;
  u32 remote_port;
  u32 process_id;
};
struct TcpExTable {
  u32 count;
  TcpExRow rows[1];
};
struct UdpExRow {  // MIB_UDPEXROW
  u32 local_address;
  u32 local_port;
  u32 process_id;
};
struct UdpExTable {
  u32 count;
  UdpExRow rows[1];
};

struct ProcessEntry {  // PROCESSENTRY32 (the ANSI record)
  u32 size;
  u32 usage;
  u32 process_id;
  std::uintptr_t default_heap_id;
  u32 module_id;
  u32 threads;
  u32 parent_process_id;
  i32 priority_base;
  u32 flags;
  char exe_file[260];
};

// The functions looked up at run time, with the system's signatures.
// AllocateAndGetTcpExTableFromStack / AllocateAndGetUdpExTableFromStack: the table comes from
// the heap given (free it with heap_free when that is process_heap()).
using TcpExTableFunction = u32(PLAT_CALLBACK*)(TcpExTable** table, i32 sorted, void* heap, u32 flags, u32 family);
using UdpExTableFunction = u32(PLAT_CALLBACK*)(UdpExTable** table, i32 sorted, void* heap, u32 flags, u32 family);
// GetExtendedTcpTable / GetExtendedUdpTable (every Windows since XP SP2): the table with the
// owner of each row in the caller's buffer, in the layouts of TcpExTable and UdpExTable (which
// are MIB_TCPTABLE_OWNER_PID and MIB_UDPTABLE_OWNER_PID); ERROR_INSUFFICIENT_BUFFER_ with the
// size needed in *size when the buffer is too small.
enum : u32 { TCP_TABLE_OWNER_PID_ALL_ = 5, UDP_TABLE_OWNER_PID_ = 1 };
using ExtendedTableFunction = u32(PLAT_CALLBACK*)(void* table, u32* size, i32 sorted, u32 family, u32 table_class,
                                                  u32 reserved);
// Process32First / Process32Next: nonzero while an entry was filled in.
using ProcessWalkFunction = i32(PLAT_CALLBACK*)(void* snapshot, ProcessEntry* entry);

// GetTcpTable: NO_ERROR_ with the table filled in, ERROR_INSUFFICIENT_BUFFER_ with the size
// needed in *size when the buffer is too small, or another error code. Sorted by local
// address and port, then remote address and port.
u32 tcp_table_get(TcpTable* table, u32* size, bool sorted);
// GetVersion: below 0x80000000 on the NT family.
u32 system_version();
// GetProcessHeap: the heap of heap_alloc and heap_free.
void* process_heap();
// CloseHandle (of a snapshot, among others)
bool handle_close(void* handle);

}  // namespace plat
