// The ladder client in the game stand-in with the ladder peer: the launcher thread logs in on
// Europe, and a player request (as the lobby's verification thread makes it) authenticates with
// the MD5 text of the session key and sequence, which advances.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "online/wgt_session.h"
#include "platform/net.h"
#include "sim/config_ui.h"
#include "sim/online.h"
#include "sim/world.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/peer_process.h"

namespace {

class LadderInTheStandIn : public SimTest {};

u32 request_from_another_thread(const char* player) {
  u32 word = 0;
  std::thread verifier([&] {
    char name[64] = {};
    std::snprintf(name, sizeof name, "%s", player);
    word = wgt_request_player(name);
  });
  verifier.join();
  return word;
}

TEST_F(LadderInTheStandIn, PlayerRequestsOfTheLoggedInSession) {
  PeerProcess ladder("ladder_peer.py", {"--key", "777", "--player", "Bob=12", "--player", "Carol=34"});
  ASSERT_TRUE(ladder.ready());
  char address[16];
  plat::format_ipv4(ladder.address(), address);
  sim::write_ini("Servers", "ladder", address);
  sim::write_ini("Servers", "europe", "127.0.0");
  sim::write_ini("Velkor", "alwayswgt", "1");
  sim::chat_screen(true);
  ASSERT_TRUE(load_plugin());
  ASSERT_TRUE(sim::wait_for_output("Scanning for open Battle.Net connections...", 20));
  plat::sleep_ms(1000);
  ASSERT_EQ(sim::bnet_connect("127.0.0.*", "Alice"), "");
  ASSERT_TRUE(sim::wait_for_output("[WGT] Login successful", 30));
  EXPECT_TRUE(ladder.wait_for("key 777"));

  EXPECT_EQ(request_from_another_thread("Bob"), 12u);
  EXPECT_TRUE(ladder.wait_for("request Bob sequence=1 word=12"));
  EXPECT_EQ(request_from_another_thread("Carol"), 34u);
  EXPECT_TRUE(ladder.wait_for("request Carol sequence=2 word=34"));
  for (const std::string& line : ladder.lines()) EXPECT_EQ(line.find("violation"), std::string::npos) << line;

  sim::bnet_leave();
  EXPECT_TRUE(sim::wait_for_output("[WGT] Logged out from server", 15));
  EXPECT_TRUE(ladder.wait_for("closed"));
  EXPECT_EQ(request_from_another_thread("Bob"), 0u) << "logged out";
}

}  // namespace
