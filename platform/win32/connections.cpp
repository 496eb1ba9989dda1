// IP Helper's TCP table, the system version, the process heap and CloseHandle: the calls as
// they are. The extended tables and Tool Help are looked up at run time by their users.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <tlhelp32.h>

#include <cstddef>

#include "platform/connections.h"

static_assert(sizeof(plat::TcpRow) == sizeof(MIB_TCPROW));
static_assert(offsetof(MIB_TCPTABLE, table) == offsetof(plat::TcpTable, rows));
static_assert(sizeof(plat::TcpExRow) == sizeof(MIB_TCPROW_OWNER_PID));
static_assert(offsetof(MIB_TCPTABLE_OWNER_PID, table) == offsetof(plat::TcpExTable, rows));
static_assert(sizeof(plat::UdpExRow) == sizeof(MIB_UDPROW_OWNER_PID));
static_assert(offsetof(MIB_UDPTABLE_OWNER_PID, table) == offsetof(plat::UdpExTable, rows));
static_assert(u32{plat::TCP_TABLE_OWNER_PID_ALL_} == u32{TCP_TABLE_OWNER_PID_ALL});
static_assert(u32{plat::UDP_TABLE_OWNER_PID_} == u32{UDP_TABLE_OWNER_PID});
static_assert(sizeof(plat::ProcessEntry) == sizeof(PROCESSENTRY32));
static_assert(offsetof(plat::ProcessEntry, exe_file) == offsetof(PROCESSENTRY32, szExeFile));
static_assert(offsetof(plat::ProcessEntry, process_id) == offsetof(PROCESSENTRY32, th32ProcessID));

namespace plat {

u32 tcp_table_get(TcpTable* table, u32* size, bool sorted) {
  ULONG length = *size;
  DWORD result = GetTcpTable(reinterpret_cast<PMIB_TCPTABLE>(table), &length, sorted ? TRUE : FALSE);
  *size = length;
  return result;
}

u32 system_version() { return GetVersion(); }

void* process_heap() { return GetProcessHeap(); }

bool handle_close(void* handle) { return CloseHandle(handle) != 0; }

}  // namespace plat
