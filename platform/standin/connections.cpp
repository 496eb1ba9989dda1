// The connection table of the stand-in is the kernel's own (/proc/net/tcp), given in the
// layouts and orders of IP Helper. The extended tables and the Tool Help process snapshot are
// functions of the stand-in's "iphlpapi.dll" and "Kernel32.DLL": the owner of a connection is
// the process that holds its socket, and the stand-in's own process carries the executable
// name it was given (the game's).
#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/connections.h"
#include "platform/standin/paths.h"
#include "platform/standin/stand_in.h"

namespace {

// One socket from a kernel table. The state is already translated by windows_state, and the inode
// is the key that socket_owners uses to find the owning process.
struct Row {
  u32 state;  // the Windows state
  u32 local_address, local_port, remote_address, remote_port;  // network order
  unsigned long inode;
};

// Linux's TCP states (1-11) in the numbers of MIB_TCP_STATE.
u32 windows_state(unsigned linux_state) {
  // Indexed by the kernel's state number, so slot 0 is never reached by a valid state. Any number
  // past the end, 12 or more, gives 1, the same as slot 0.
  static const u32 states[] = {1, 5, 3, 4, 6, 7, 11, 1, 8, 10, 2, 9};
  return linux_state < sizeof states / sizeof states[0] ? states[linux_state] : 1;
}

// "0100007F:0277": the address as the kernel keeps it (network order), the port as a number.
bool parse_endpoint(const std::string& text, u32* address, u32* port) {
  // Only the IPv4 form fits: 8 address digits, a colon, and 4 port digits, 13 characters in all.
  // Longer (IPv6) endpoints fail here, and read_table then skips the row.
  std::size_t colon = text.find(':');
  if (colon != 8 || text.size() != 13) return false;
  const std::string address_digits = text.substr(0, 8), port_digits = text.substr(9);
  char* end = nullptr;
  *address = static_cast<u32>(std::strtoul(address_digits.c_str(), &end, 16));
  // strtoul stops at the first non-hex digit, so a leftover character means the field was
  // malformed.
  if (*end != '\0') return false;
  unsigned long number = std::strtoul(port_digits.c_str(), &end, 16);
  if (*end != '\0') return false;
  *port = htons(static_cast<u16>(number));
  return true;
}

// A missing or unreadable file yields an empty table. Lines with fewer than ten fields, or with
// unparseable endpoints, are dropped without error.
std::vector<Row> read_table(const char* path) {
  std::vector<Row> rows;
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);  // the heading
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    if (!(words >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
      continue;
    Row row{};
    if (!parse_endpoint(local, &row.local_address, &row.local_port) ||
        !parse_endpoint(remote, &row.remote_address, &row.remote_port))
      continue;
    row.state = windows_state(static_cast<unsigned>(std::strtoul(state.c_str(), nullptr, 16)));
    row.inode = inode;
    rows.push_back(row);
  }
  return rows;
}

// The key converts each field to host order so rows sort numerically, for example address
// "0100007F" read as 0x0100007F compares as 0x7F000001 on a little-endian host. The stable sort
// keeps the kernel's order among equal keys.
void sort_rows(std::vector<Row>* rows) {
  auto key = [](const Row& r) {
    return std::make_tuple(ntohl(r.local_address), ntohs(static_cast<u16>(r.local_port)), ntohl(r.remote_address),
                           ntohs(static_cast<u16>(r.remote_port)));
  };
  std::stable_sort(rows->begin(), rows->end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });
}

bool all_digits(const char* text) {
  // An empty name is rejected, so "" never counts as a process id.
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// Only purely numeric /proc entries are processes. The ids are sorted ascending, which fixes the
// order of the snapshot entries and the owner search.
std::vector<u32> process_ids() {
  std::vector<u32> ids;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc))
      if (all_digits(entry->d_name)) ids.push_back(static_cast<u32>(std::strtoul(entry->d_name, nullptr, 10)));
    ::closedir(proc);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The process that holds each socket (by the socket's inode), as far as this process may see.
std::unordered_map<unsigned long, u32> socket_owners() {
  // Processes whose fd folder cannot be opened are skipped, so their sockets stay unowned (0).
  // emplace keeps the first owner found, so a socket shared by several processes goes to the
  // lowest id.
  std::unordered_map<unsigned long, u32> owners;
  for (u32 id : process_ids()) {
    std::string folder = "/proc/" + std::to_string(id) + "/fd";
    DIR* fds = ::opendir(folder.c_str());
    if (fds == nullptr) continue;
    while (dirent* entry = ::readdir(fds)) {
      if (!all_digits(entry->d_name)) continue;
      char target[64];
      // One byte is reserved for the terminator. A target longer than 63 characters is cut short,
      // and then sscanf may not match it.
      ssize_t n = ::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      unsigned long inode = 0;
      if (std::sscanf(target, "socket:[%lu]", &inode) == 1) owners.emplace(inode, id);
    }
    ::closedir(fds);
  }
  return owners;
}

// Only its address matters: process_heap returns it, and owned_table accepts no other heap.
int heap_tag;  // process_heap() of the stand-in: heap_alloc's heap

template <typename Table>
Table* allocate_table(u32 count, std::size_t row_size) {
  // Room for the count field plus at least one row, even when there are no rows, plus eight more
  // bytes. For example, 0 rows of 24 bytes gives 4 + 24 + 8 = 36. The block is zeroed, so unused
  // rows read as 0.
  std::size_t size = sizeof(u32) + (count > 0 ? count : 1) * row_size + 8;
  auto* table = static_cast<Table*>(plat::heap_alloc(static_cast<u32>(size)));
  if (table != nullptr) std::memset(table, 0, size);
  return table;
}

// An extended table of the kernel's table at path, in the process heap: each row made by
// make_row from the kernel's row and the owner's process id (0 when unseen).
template <typename Table, typename MakeRow>
u32 owned_table(Table** out, i32 sorted, void* heap, u32 family, const char* path, MakeRow make_row) {
  // Only the AF_INET family and the heap from process_heap are accepted. Anything else fails
  // before the kernel table is read.
  if (out == nullptr || heap != plat::process_heap() || family != plat::AF_INET_) return plat::ERROR_INVALID_PARAMETER_;
  std::vector<Row> rows = read_table(path);
  if (sorted != 0) sort_rows(&rows);
  auto owners = socket_owners();
  auto* table = allocate_table<Table>(static_cast<u32>(rows.size()), sizeof(Table::rows[0]));
  if (table == nullptr) return 8;  // ERROR_NOT_ENOUGH_MEMORY
  table->count = static_cast<u32>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto owner = owners.find(rows[i].inode);
    // Rows are filled in table order, after any sort. The owner lookup happens after sorting, so
    // owners follow their rows.
    table->rows[i] = make_row(rows[i], owner != owners.end() ? owner->second : 0);
  }
  *out = table;
  return plat::NO_ERROR_;
}

// The fourth argument is taken but not used.
u32 PLAT_CALLBACK tcp_ex_table(plat::TcpExTable** out, i32 sorted, void* heap, u32, u32 family) {
  return owned_table(out, sorted, heap, family, "/proc/net/tcp", [](const Row& r, u32 owner) {
    return plat::TcpExRow{r.state, r.local_address, r.local_port, r.remote_address, r.remote_port, owner};
  });
}

u32 PLAT_CALLBACK udp_ex_table(plat::UdpExTable** out, i32 sorted, void* heap, u32, u32 family) {
  return owned_table(out, sorted, heap, family, "/proc/net/udp",
                     [](const Row& r, u32 owner) { return plat::UdpExRow{r.local_address, r.local_port, owner}; });
}

// An extended table into the caller's buffer, as GetExtendedTcpTable and GetExtendedUdpTable
// fill it.
template <typename Table, typename MakeRow>
u32 owned_table_into(void* out, u32* size, i32 sorted, u32 family, const char* path, MakeRow make_row) {
  // Unlike owned_table, a null out is allowed here: it is the size query.
  if (size == nullptr || family != plat::AF_INET_) return plat::ERROR_INVALID_PARAMETER_;
  std::vector<Row> rows = read_table(path);
  if (sorted != 0) sort_rows(&rows);
  u32 needed = static_cast<u32>(sizeof(u32) + rows.size() * sizeof(Table::rows[0]));
  // The sizing protocol: with no buffer or too small a size, the needed byte count is written
  // back. Each call rereads the kernel table, so if rows appeared between the sizing call and the
  // filling call, the second call can also return ERROR_INSUFFICIENT_BUFFER_ with a larger size.
  if (out == nullptr || *size < needed) {
    *size = needed;
    return plat::ERROR_INSUFFICIENT_BUFFER_;
  }
  auto owners = socket_owners();
  auto* table = static_cast<Table*>(out);
  table->count = static_cast<u32>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto owner = owners.find(rows[i].inode);
    table->rows[i] = make_row(rows[i], owner != owners.end() ? owner->second : 0);
  }
  return plat::NO_ERROR_;
}

u32 PLAT_CALLBACK extended_tcp_table(void* out, u32* size, i32 sorted, u32 family, u32 table_class, u32) {
  // Only the owner-pid-all class is served. Every other class is rejected.
  if (table_class != plat::TCP_TABLE_OWNER_PID_ALL_) return plat::ERROR_INVALID_PARAMETER_;
  return owned_table_into<plat::TcpExTable>(out, size, sorted, family, "/proc/net/tcp", [](const Row& r, u32 owner) {
    return plat::TcpExRow{r.state, r.local_address, r.local_port, r.remote_address, r.remote_port, owner};
  });
}

u32 PLAT_CALLBACK extended_udp_table(void* out, u32* size, i32 sorted, u32 family, u32 table_class, u32) {
  if (table_class != plat::UDP_TABLE_OWNER_PID_) return plat::ERROR_INVALID_PARAMETER_;
  return owned_table_into<plat::UdpExTable>(out, size, sorted, family, "/proc/net/udp", [](const Row& r, u32 owner) {
    return plat::UdpExRow{r.local_address, r.local_port, owner};
  });
}

// ---- Tool Help ----

struct ProcessSnapshot {
  // Filled once at creation. Later calls replay these entries without rereading /proc.
  std::vector<plat::ProcessEntry> entries;
  std::size_t next = 0;
};

std::mutex snapshot_mutex;
// Every live process snapshot. walk and handle_close check membership before casting a handle, so
// foreign or closed handles are refused.
std::set<void*> process_snapshots;

std::string first_line(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

plat::ProcessEntry process_entry(u32 id) {
  plat::ProcessEntry entry{};
  entry.size = sizeof entry;
  entry.process_id = id;
  entry.usage = 0;
  // /proc/ID/stat: "ID (NAME) STATE PPID ..." with the thread count as its 20th field.
  std::string stat = first_line("/proc/" + std::to_string(id) + "/stat");
  // The name in parentheses may itself contain spaces or ')', so fields are counted from the last
  // ')'. The first field after it is numbered 3.
  std::size_t close = stat.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int number = 3; fields >> field && number <= 20; ++number) {
      if (number == 4) entry.parent_process_id = static_cast<u32>(std::strtoul(field.c_str(), nullptr, 10));
      if (number == 20) entry.threads = static_cast<u32>(std::strtoul(field.c_str(), nullptr, 10));
    }
  }
  std::string name;
  // For this process, the name comes from module_file_name rather than /proc comm.
  if (id == static_cast<u32>(::getpid())) {
    char path[260];
    plat::module_file_name(nullptr, path, sizeof path);
    name = stand_in::base_name(path);
  } else {
    name = first_line("/proc/" + std::to_string(id) + "/comm");
  }
  // snprintf truncates names longer than exe_file and always terminates them.
  std::snprintf(entry.exe_file, sizeof entry.exe_file, "%s", name.c_str());
  entry.priority_base = 8;
  return entry;
}

void* PLAT_CALLBACK create_snapshot(u32 flags, u32 process_id) {
  // Without the process flag, the call goes to the module snapshots. Their failure becomes the
  // invalid handle value, not null.
  if ((flags & plat::TH32CS_SNAPPROCESS_) == 0) {
    void* modules = stand_in::module_snapshot_open(flags, process_id);
    return modules != nullptr ? modules : plat::invalid_handle_value();
  }
  auto* snapshot = new (std::nothrow) ProcessSnapshot;
  if (snapshot == nullptr) return plat::invalid_handle_value();
  for (u32 id : process_ids()) snapshot->entries.push_back(process_entry(id));
  // The lock is taken only to register the snapshot. Listing the processes happens outside it.
  std::lock_guard lock(snapshot_mutex);
  process_snapshots.insert(snapshot);
  return snapshot;
}

i32 walk(void* handle, plat::ProcessEntry* entry, bool first) {
  std::lock_guard lock(snapshot_mutex);
  // Any of these failures returns 0 without touching the snapshot's position.
  if (process_snapshots.count(handle) == 0 || entry == nullptr || entry->size < sizeof *entry) return 0;
  auto* snapshot = static_cast<ProcessSnapshot*>(handle);
  // A first call restarts the walk, so Process32First can repeat the same listing.
  if (first) snapshot->next = 0;
  if (snapshot->next >= snapshot->entries.size()) return 0;  // ERROR_NO_MORE_FILES
  *entry = snapshot->entries[snapshot->next++];
  return 1;
}

i32 PLAT_CALLBACK process_first(void* snapshot, plat::ProcessEntry* entry) { return walk(snapshot, entry, true); }
i32 PLAT_CALLBACK process_next(void* snapshot, plat::ProcessEntry* entry) { return walk(snapshot, entry, false); }
i32 PLAT_CALLBACK close_handle(void* handle) { return plat::handle_close(handle) ? 1 : 0; }

// The true flag marks these entries as retired: library_symbol returns null for them unless
// set_function_missing clears that flag by name.
const stand_in::LibraryFunction iphlpapi_functions[] = {
    // Gone since Vista.
    {"AllocateAndGetTcpExTableFromStack", reinterpret_cast<void*>(tcp_ex_table), true},
    {"AllocateAndGetUdpExTableFromStack", reinterpret_cast<void*>(udp_ex_table), true},
    {"GetExtendedTcpTable", reinterpret_cast<void*>(extended_tcp_table)},
    {"GetExtendedUdpTable", reinterpret_cast<void*>(extended_udp_table)},
};
const stand_in::LibraryFunction kernel32_functions[] = {
    {"CreateToolhelp32Snapshot", reinterpret_cast<void*>(create_snapshot)},
    {"Process32First", reinterpret_cast<void*>(process_first)},
    {"Process32Next", reinterpret_cast<void*>(process_next)},
    {"CloseHandle", reinterpret_cast<void*>(close_handle)},
};

// The functions are there from the start, as in the system's own libraries.
struct Registration {
  // Runs during static initialisation, so both libraries exist before any library_load.
  Registration() {
    stand_in::add_system_library("iphlpapi.dll", iphlpapi_functions, std::size(iphlpapi_functions));
    stand_in::add_system_library("Kernel32.DLL", kernel32_functions, std::size(kernel32_functions));
  }
} const registration;

}  // namespace

namespace plat {

// The same sizing protocol as owned_table_into, but with plain rows: no owner lookup and no family
// check.
u32 tcp_table_get(TcpTable* table, u32* size, bool sorted) {
  if (size == nullptr) return ERROR_INVALID_PARAMETER_;
  std::vector<Row> rows = read_table("/proc/net/tcp");
  if (sorted) sort_rows(&rows);
  u32 needed = static_cast<u32>(sizeof(u32) + rows.size() * sizeof(TcpRow));
  if (table == nullptr || *size < needed) {
    *size = needed;
    return ERROR_INSUFFICIENT_BUFFER_;
  }
  table->count = static_cast<u32>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    table->rows[i] = {r.state, r.local_address, r.local_port, r.remote_address, r.remote_port};
  }
  return NO_ERROR_;
}

u32 system_version() { return 0x0A280105; }  // Windows XP (5.1, build 2600): the NT family

void* process_heap() { return &heap_tag; }

bool handle_close(void* handle) {
  {
    std::lock_guard lock(snapshot_mutex);
    // Process snapshots are tried first. The lock is released before falling through to the module
    // snapshots.
    if (process_snapshots.erase(handle) != 0) {
      delete static_cast<ProcessSnapshot*>(handle);
      return true;
    }
  }
  return stand_in::module_snapshot_close(handle);
}

}  // namespace plat
