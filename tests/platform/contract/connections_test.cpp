// The TCP table of IP Helper, and the extended tables that name the owner of each connection.
#include <gtest/gtest.h>

#include <vector>

#include "platform/connections.h"
#include "platform/dynamic.h"
#include "platform/net.h"
#include "tests/platform/contract/side.h"

namespace {

u32 network32(u32 host) { return ((host & 0xFF) << 24) | ((host & 0xFF00) << 8) | ((host >> 8) & 0xFF00) | (host >> 24); }
// Swaps the two bytes of a port and widens the result, because row ports are compared as u32. 8080
// (0x1F90) gives 0x901F, with the upper 16 bits zero.
u32 network16(u16 port) { return static_cast<u32>(((port & 0xFF) << 8) | (port >> 8)); }

// A listener on 127.0.0.x and a connection to it from this process.
struct Connection {
  u32 address = 0x7F000001 + 0x10 + side::process_id() % 200;
  plat::Socket listener = plat::tcp_socket();
  plat::Socket client = plat::tcp_socket();
  plat::Socket server = plat::invalid_socket;
  // Members are initialised in declaration order, so address and listener are ready before this
  // binds and listens. The result is 0 when either step fails.
  u16 port = side::listen_on_free_port(listener, address);
  u16 client_port = 0;
  // A blocking connect can finish before accept because the listen backlog queues it. In this
  // single thread, calling accept first would wait forever.
  Connection() {
    EXPECT_TRUE(plat::socket_connect(client, address, port));
    server = side::accept_one(listener);
    client_port = side::local_port(client);
  }
  ~Connection() {
    // Closes all three sockets, including the accepted one, each time a Connection ends.
    for (plat::Socket s : {client, server, listener}) plat::socket_close(s);
  }
};

// The order of a sorted table is the stand-in's own test: Wine 8 does not sort as Microsoft
// documents (local address, local port, remote address, remote port), and nothing here needs it.
TEST(Connections, TheTcpTableHoldsTheConnectionsInNetworkOrder) {
  Connection c;
  // Eight bytes is deliberately too small, so the first call fails and writes the size the whole
  // table needs into size.
  u32 size = 8;
  std::vector<u8> block(size);
  EXPECT_EQ(plat::tcp_table_get(reinterpret_cast<plat::TcpTable*>(block.data()), &size, true),
            plat::ERROR_INSUFFICIENT_BUFFER_);
  EXPECT_GT(size, 8u) << "the size needed";
  // Sockets opened by anything between the two calls could make the second call too small again;
  // 64 spare rows cover them.
  size += 64 * sizeof(plat::TcpRow);  // room for connections opened meanwhile
  block.resize(size);
  ASSERT_EQ(plat::tcp_table_get(reinterpret_cast<plat::TcpTable*>(block.data()), &size, true), plat::NO_ERROR_);
  const auto* table = reinterpret_cast<const plat::TcpTable*>(block.data());
  bool client_row = false, listen_row = false;
  for (u32 i = 0; i < table->count; ++i) {
    const plat::TcpRow& row = table->rows[i];
    // The client's row has the listener as its remote end and the client's own port as its local
    // port.
    if (row.remote_address == network32(c.address) && row.remote_port == network16(c.port) &&
        row.local_port == network16(c.client_port)) {
      client_row = true;
      EXPECT_EQ(row.state, plat::TCP_STATE_ESTABLISHED);
    }
    // The listener appears as a separate row in the listening state on the chosen loopback address
    // and port.
    if (row.local_address == network32(c.address) && row.local_port == network16(c.port) && row.state == plat::TCP_STATE_LISTEN)
      listen_row = true;
  }
  EXPECT_TRUE(client_row);
  EXPECT_TRUE(listen_row);
}

TEST(Connections, TheExtendedTablesNameThisProcessAsTheOwner) {
  Connection c;
  plat::LibraryHandle iphlpapi = plat::library_load("iphlpapi.dll");
  ASSERT_NE(iphlpapi, nullptr);
  // Both functions are looked up by name at run time instead of being linked.
  auto tcp = reinterpret_cast<plat::ExtendedTableFunction>(plat::library_symbol(iphlpapi, "GetExtendedTcpTable"));
  auto udp = reinterpret_cast<plat::ExtendedTableFunction>(plat::library_symbol(iphlpapi, "GetExtendedUdpTable"));
  ASSERT_NE(tcp, nullptr);
  ASSERT_NE(udp, nullptr);

  u32 size = 0;
  // A null buffer with size 0 only asks for the needed size. The 1 asks for a sorted table.
  ASSERT_EQ(tcp(nullptr, &size, 1, plat::AF_INET_, plat::TCP_TABLE_OWNER_PID_ALL_, 0), plat::ERROR_INSUFFICIENT_BUFFER_);
  size += 64 * sizeof(plat::TcpExRow);
  std::vector<u8> block(size);
  ASSERT_EQ(tcp(block.data(), &size, 1, plat::AF_INET_, plat::TCP_TABLE_OWNER_PID_ALL_, 0), plat::NO_ERROR_);
  const auto* table = reinterpret_cast<const plat::TcpExTable*>(block.data());
  bool found = false;
  for (u32 i = 0; i < table->count; ++i) {
    const plat::TcpExRow& row = table->rows[i];
    if (row.remote_address == network32(c.address) && row.local_port == network16(c.client_port)) {
      found = true;
      // Owner ids are checked only on a side that reports them; the state and presence of the row
      // are checked on both sides.
      if (side::connection_owners_known()) {
        EXPECT_EQ(row.process_id, side::process_id());
      }
      EXPECT_EQ(row.state, plat::TCP_STATE_ESTABLISHED);
    }
  }
  EXPECT_TRUE(found);

  plat::Socket datagrams = plat::udp_socket();
  // Binding to port 0 lets the system choose the port, which local_port then reads back.
  ASSERT_TRUE(plat::socket_bind(datagrams, c.address, 0));
  u16 udp_port = side::local_port(datagrams);
  size = 0;
  ASSERT_EQ(udp(nullptr, &size, 1, plat::AF_INET_, plat::UDP_TABLE_OWNER_PID_, 0), plat::ERROR_INSUFFICIENT_BUFFER_);
  size += 64 * sizeof(plat::UdpExRow);
  // Resizes the block and zeroes it for the UDP table.
  block.assign(size, 0);
  ASSERT_EQ(udp(block.data(), &size, 1, plat::AF_INET_, plat::UDP_TABLE_OWNER_PID_, 0), plat::NO_ERROR_);
  const auto* udp_table = reinterpret_cast<const plat::UdpExTable*>(block.data());
  found = false;
  for (u32 i = 0; i < udp_table->count; ++i)
    // By the port alone: Wine 8 gives 0.0.0.0 for a socket bound to one address.
    if (udp_table->rows[i].local_port == network16(udp_port)) {
      found = true;
      if (side::connection_owners_known()) {
        EXPECT_EQ(udp_table->rows[i].process_id, side::process_id());
      }
    }
  EXPECT_TRUE(found);
  // Only the datagram socket is closed here; the Connection closes its own sockets on leaving the
  // test.
  plat::socket_close(datagrams);
}

}  // namespace
