// The stand-in's connection table is the kernel's, in IP Helper's layouts; its extended tables
// and process snapshot tell the owner of a connection by its socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <tuple>
#include <vector>

#include "platform/connections.h"
#include "platform/dynamic.h"
#include "platform/module_walk.h"
#include "platform/net.h"
#include "platform/standin/stand_in.h"

namespace {

// A listener on a free address of 127.61.0.x and a connection to it from this process.
struct Connection {
  // The listener and client are made when the object is built. server is filled by accept. address
  // stays 0 if no bind succeeds, and the test asserts against that. client_port is read back from
  // the client's socket.
  plat::Socket listener = plat::tcp_socket();
  plat::Socket client = plat::tcp_socket();
  plat::Socket server = plat::invalid_socket;
  u32 address = 0;
  u16 port = 4321;
  u16 client_port = 0;

  Connection() {
    // The search starts at last byte 2 + pid % 250, which is 2 to 251, and runs up to 254. For
    // example, pid 1003 gives 1003 % 250 = 3, so the search starts at byte 5.
    for (u32 last = 2 + static_cast<u32>(::getpid()) % 250; address == 0 && last < 255; ++last)
      if (plat::socket_bind(listener, 0x7F3D0000 | last, port)) address = 0x7F3D0000 | last;
    ::listen(static_cast<int>(listener), 1);
    // The connect result is not checked here; a failure shows up later as a missing row.
    plat::socket_connect(client, address, port);
    server = static_cast<plat::Socket>(::accept(static_cast<int>(listener), nullptr, nullptr));
    sockaddr_in at{};
    socklen_t size = sizeof at;
    ::getsockname(static_cast<int>(client), reinterpret_cast<sockaddr*>(&at), &size);
    // The port is kept in host order, and the tests turn it back with htons to compare against the
    // table's rows.
    client_port = ntohs(at.sin_port);
  }
  ~Connection() {
    for (plat::Socket s : {client, server, listener}) plat::socket_close(s);
  }
};

std::vector<u8> read_table() {
  u32 size = 0;
  // A null table with size 0 fails with ERROR_INSUFFICIENT_BUFFER and writes the size needed into
  // size.
  EXPECT_EQ(plat::tcp_table_get(nullptr, &size, true), plat::ERROR_INSUFFICIENT_BUFFER_);
  // Room for 64 extra rows, so that the second call still fits if the table grows between the two
  // calls.
  size += 64 * sizeof(plat::TcpRow);  // room for connections opened meanwhile
  std::vector<u8> block(size);
  EXPECT_EQ(plat::tcp_table_get(reinterpret_cast<plat::TcpTable*>(block.data()), &size, true), plat::NO_ERROR_);
  return block;
}

TEST(Connections, TheTcpTableHoldsTheConnectionInNetworkOrder) {
  Connection c;
  ASSERT_NE(c.address, 0u);
  u32 small = 8;
  std::vector<u8> too_small(small);
  // An 8-byte buffer is refused, and small is raised to the size actually needed.
  EXPECT_EQ(plat::tcp_table_get(reinterpret_cast<plat::TcpTable*>(too_small.data()), &small, true),
            plat::ERROR_INSUFFICIENT_BUFFER_);
  EXPECT_GT(small, 8u) << "the size needed";

  std::vector<u8> block = read_table();
  const auto* table = reinterpret_cast<const plat::TcpTable*>(block.data());
  bool client_row = false, listen_row = false;
  for (u32 i = 0; i < table->count; ++i) {
    const plat::TcpRow& row = table->rows[i];
    // The client's row has the listener as its remote end and the client's port as its local port.
    // The table holds addresses and ports in network order, hence htonl and htons.
    if (row.remote_address == htonl(c.address) && row.remote_port == htons(c.port) &&
        row.local_port == htons(c.client_port)) {
      client_row = true;
      EXPECT_EQ(row.state, plat::TCP_STATE_ESTABLISHED);
    }
    // The listening row is the one on the listener's address and port with remote address 0.
    if (row.local_address == htonl(c.address) && row.local_port == htons(c.port) && row.remote_address == 0) {
      listen_row = true;
      EXPECT_EQ(row.state, plat::TCP_STATE_LISTEN);
    }
    if (i > 0) {  // sorted by local address and port, then remote address and port
      const plat::TcpRow& before = table->rows[i - 1];
      auto key = [](const plat::TcpRow& r) {
        // The key converts fields back to host order so that tuple comparison follows numeric
        // order. The ports are narrowed to u16 for ntohs.
        return std::make_tuple(ntohl(r.local_address), ntohs(static_cast<u16>(r.local_port)), ntohl(r.remote_address),
                               ntohs(static_cast<u16>(r.remote_port)));
      };
      // Tuples compare field by field, and equal neighbouring keys pass.
      EXPECT_LE(key(before), key(row));
    }
  }
  EXPECT_TRUE(client_row);
  EXPECT_TRUE(listen_row);
}

// The older extended tables, which systems before Vista offer (the stand-in, as today's Windows,
// lacks them unless told otherwise).
TEST(Connections, TheOlderExtendedTablesNameTheOwningProcess) {
  Connection c;
  // Marking the functions present lets library_symbol find them. They are marked missing again at
  // the end, for the tests that follow.
  stand_in::set_function_missing("AllocateAndGetTcpExTableFromStack", false);
  stand_in::set_function_missing("AllocateAndGetUdpExTableFromStack", false);
  plat::LibraryHandle iphlpapi = plat::library_load("iphlpapi.dll");
  ASSERT_NE(iphlpapi, nullptr);
  auto tcp_ex = reinterpret_cast<plat::TcpExTableFunction>(plat::library_symbol(iphlpapi, "AllocateAndGetTcpExTableFromStack"));
  auto udp_ex = reinterpret_cast<plat::UdpExTableFunction>(plat::library_symbol(iphlpapi, "AllocateAndGetUdpExTableFromStack"));
  ASSERT_NE(tcp_ex, nullptr);
  ASSERT_NE(udp_ex, nullptr);

  plat::TcpExTable* table = nullptr;
  EXPECT_EQ(tcp_ex(&table, 1, plat::process_heap(), 0, 23), plat::ERROR_INVALID_PARAMETER_) << "IPv4 only";
  // The table is allocated on the process heap and released with heap_free below.
  ASSERT_EQ(tcp_ex(&table, 1, plat::process_heap(), 0, plat::AF_INET_), plat::NO_ERROR_);
  bool found = false;
  for (u32 i = 0; i < table->count; ++i) {
    const plat::TcpExRow& row = table->rows[i];
    if (row.remote_address == htonl(c.address) && row.local_port == htons(c.client_port)) {
      found = true;
      EXPECT_EQ(row.process_id, static_cast<u32>(::getpid()));
    }
  }
  EXPECT_TRUE(found);
  plat::heap_free(table);

  plat::Socket udp = plat::udp_socket();
  // A UDP socket on the same address, port 4322, must show up in the UDP table under this process
  // id.
  ASSERT_TRUE(plat::socket_bind(udp, c.address, 4322));
  plat::UdpExTable* udp_table = nullptr;
  ASSERT_EQ(udp_ex(&udp_table, 0, plat::process_heap(), 0, plat::AF_INET_), plat::NO_ERROR_);
  found = false;
  for (u32 i = 0; i < udp_table->count; ++i)
    if (udp_table->rows[i].local_address == htonl(c.address) && udp_table->rows[i].local_port == htons(4322)) {
      found = true;
      EXPECT_EQ(udp_table->rows[i].process_id, static_cast<u32>(::getpid()));
    }
  EXPECT_TRUE(found);
  plat::heap_free(udp_table);
  plat::socket_close(udp);
  // The functions are marked missing again, as they were before this test.
  stand_in::set_function_missing("AllocateAndGetTcpExTableFromStack", true);
  stand_in::set_function_missing("AllocateAndGetUdpExTableFromStack", true);
}

TEST(Connections, TheProcessSnapshotNamesThisProcessByItsExecutable) {
  // The entry for this process carries only the last part of this path, "StarCraft.exe".
  stand_in::set_executable_path("/games/sc/StarCraft.exe");
  plat::LibraryHandle kernel32 = plat::library_load("KERNEL32.dll");
  auto snapshot_of = reinterpret_cast<plat::CreateToolhelp32SnapshotFn>(plat::library_symbol(kernel32, "CreateToolhelp32Snapshot"));
  auto first = reinterpret_cast<plat::ProcessWalkFunction>(plat::library_symbol(kernel32, "Process32First"));
  auto next = reinterpret_cast<plat::ProcessWalkFunction>(plat::library_symbol(kernel32, "Process32Next"));
  ASSERT_NE(snapshot_of, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(next, nullptr);

  void* snapshot = snapshot_of(plat::TH32CS_SNAPPROCESS_, 0);
  ASSERT_NE(snapshot, plat::invalid_handle_value());
  plat::ProcessEntry entry{};
  entry.size = 8;
  EXPECT_EQ(first(snapshot, &entry), 0) << "the record's size must be set";
  // With the full size set, the walk runs from Process32First to the first Process32Next that
  // returns 0.
  entry.size = sizeof entry;
  int count = 0;
  bool self = false;
  for (i32 more = first(snapshot, &entry); more != 0; more = next(snapshot, &entry)) {
    ++count;
    if (entry.process_id == static_cast<u32>(::getpid())) {
      self = true;
      EXPECT_STREQ(entry.exe_file, "StarCraft.exe");
      EXPECT_EQ(entry.parent_process_id, static_cast<u32>(::getppid()));
    }
  }
  EXPECT_TRUE(self);
  // More than one entry proves the walk covers other processes, not only this one.
  EXPECT_GT(count, 1);
  EXPECT_TRUE(plat::handle_close(snapshot));
  // A second close of the same snapshot fails.
  EXPECT_FALSE(plat::handle_close(snapshot)) << "closed once";
  stand_in::reset();
}

TEST(Connections, ModuleSnapshotsWalkTheLoadedLibrariesAndCloseLikeProcessSnapshots) {
  plat::LibraryHandle kernel32 = plat::library_load("kernel32.dll");
  auto snapshot_of = reinterpret_cast<plat::CreateToolhelp32SnapshotFn>(plat::library_symbol(kernel32, "CreateToolhelp32Snapshot"));
  auto first = reinterpret_cast<plat::Module32FirstFn>(plat::library_symbol(kernel32, "Module32First"));
  auto close = reinterpret_cast<plat::CloseHandleFn>(plat::library_symbol(kernel32, "CloseHandle"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(close, nullptr);
  // A snapshot of modules is refused for a process id other than 0, which means the current
  // process.
  EXPECT_EQ(snapshot_of(plat::TH32CS_SNAPMODULE_, 0xFFFFFFF0u), plat::invalid_handle_value()) << "another process";

  void* modules = snapshot_of(plat::TH32CS_SNAPMODULE_, 0);
  ASSERT_NE(modules, plat::invalid_handle_value());
  plat::ModuleEntry32 entry{};
  entry.size = sizeof entry;
  // Module32First returns 1 because at least the program itself is loaded.
  EXPECT_EQ(first(modules, &entry), 1) << "the program itself at least";
  EXPECT_EQ(stand_in::open_module_snapshots(), 1u);
  EXPECT_TRUE(plat::handle_close(modules));
  // Closing through the CloseHandle symbol after handle_close returns 0: both paths share one
  // snapshot record, and the open count is back to 0.
  EXPECT_EQ(close(modules), 0) << "closed once";
  EXPECT_EQ(stand_in::open_module_snapshots(), 0u);
}

}  // namespace
