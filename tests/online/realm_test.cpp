// Realm detection over the kernel's real connection table, and the realm table with its
// messages and effects.
#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/realm.h"
#include "online/servers.h"
#include "online/wgt_session.h"
#include "platform/standin/stand_in.h"
#include "state/settings.h"
#include "tests/online/online_fixture.h"

namespace {

using Lines = std::vector<std::string>;

u32 dotted(u32 a, u32 b, u32 c, u32 d) { return a << 24 | b << 16 | c << 8 | d; }

class RealmTable : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    servers.useast = dotted(127, 1, 1, 0);
    servers.uswest = dotted(127, 1, 2, 0);
    servers.europe = dotted(127, 0, 0, 0);
    servers.asia = dotted(127, 1, 4, 0);
    servers.bnetx = dotted(127, 2, 0, 5);
    servers.netcraft = dotted(127, 2, 0, 6);
    servers.rusrv = dotted(127, 2, 0, 7);
    alwayswgt = 0;
  }
};

TEST_F(RealmTable, BlocksHoldTheirFirst255AddressesAndExactEntriesOneEach) {
  struct Case {
    u32 address;
    Realm realm;
  };
  const Case cases[] = {
      {dotted(127, 1, 1, 0), Realm::us_east},   {dotted(127, 1, 1, 254), Realm::us_east},
      {dotted(127, 1, 1, 255), Realm::unknown}, {dotted(127, 1, 2, 17), Realm::us_west},
      {dotted(127, 0, 0, 9), Realm::europe},    {dotted(127, 0, 0, 255), Realm::unknown},
      {dotted(127, 0, 1, 9), Realm::unknown},   {dotted(127, 1, 4, 100), Realm::asia},
      {dotted(127, 2, 0, 5), Realm::bnetx},     {dotted(127, 2, 0, 6), Realm::netcraft},
      {dotted(127, 2, 0, 7), Realm::rusrv},     {dotted(127, 2, 0, 8), Realm::unknown},
      {0, Realm::unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(realm_of(c.address), c.realm) << std::hex << c.address;

  // The table's order: a block comes before an exact entry inside it.
  servers.bnetx = dotted(127, 0, 0, 5);
  EXPECT_EQ(realm_of(dotted(127, 0, 0, 5)), Realm::europe);
}

TEST_F(RealmTable, MessagesAndEffects) {
  struct Case {
    u32 address;
    Lines lines;
  };
  const Case cases[] = {
      {dotted(127, 1, 1, 3), {"You have connected to US East"}},
      {dotted(127, 1, 2, 3), {"You have connected to US West"}},
      {dotted(127, 1, 4, 3), {"You have connected to Asia"}},
      {dotted(127, 2, 0, 6), {"You have connected to NetCraft"}},
      {dotted(127, 2, 0, 7), {"You have connected to RusSrv"}},
      {dotted(127, 0, 0, 255), {"You have connected to unknown host.", "Host: 2130706687"}},
      {0, {"You have connected to unknown host.", "Host: 0"}},
      {dotted(213, 0, 0, 1), {"You have connected to unknown host.", "Host: 3573547009"}},
  };
  for (const Case& c : cases) {
    restart();
    realm_announce(c.address);
    EXPECT_EQ(bnet_lines(), c.lines);
    EXPECT_FALSE(realm_on_europe());
    EXPECT_EQ(wgt_session.quiet, 0);
  }

  realm_announce(dotted(127, 2, 0, 5));
  EXPECT_EQ(bnet_lines().back(), "You have connected to Bnet-X");
  EXPECT_EQ(wgt_session.quiet, 1);
}

TEST_F(RealmTable, EuropeSetsItsFlagAndWithAlwayswgtTheLoginSwitch) {
  realm_announce(dotted(127, 0, 0, 44));
  EXPECT_EQ(bnet_lines(), Lines{"You have connected to Europe"});
  EXPECT_TRUE(realm_on_europe());
  EXPECT_EQ(wgtour_login_switch, 0u);

  realm_europe_set(false);
  alwayswgt = 1;
  realm_announce(dotted(127, 0, 0, 44));
  EXPECT_TRUE(realm_on_europe());
  EXPECT_EQ(wgtour_login_switch, 1u);
  alwayswgt = 0;
}

class RealmDetect : public OnlineTest {};

TEST_F(RealmDetect, NothingWithoutBattleNet) {
  LoopbackConnection bnet(dotted(127, 59, 0, 0), 6112);
  ASSERT_TRUE(bnet.open());
  stand_in::remove_module("battle.snp");
  EXPECT_EQ(realm_detect(), 0u);
}

// The plain table holds every program's connections: these tests keep the moments between the
// prescan and the detection short (and ctest runs them one at a time).
TEST_F(RealmDetect, TheGamesOwnConnectionOfAnyProcessOrder) {
  // Another program connects to Battle.net's port, from a local address that sorts first.
  PeerProcess other("bnet_client.py", {"--block", "127.59.1", "--local", "127.0.0.1", "--on-signal"});
  ASSERT_TRUE(other.ready());
  realm_prescan();
  other.signal(SIGUSR1);
  ASSERT_TRUE(other.wait_for("connected"));
  LoopbackConnection game(dotted(127, 59, 2, 0), 6112, dotted(127, 200, 0, 1));
  ASSERT_TRUE(game.open());

  EXPECT_EQ(realm_detect(), game.address()) << "the owner's process id tells the game's";
  // The owner is this process's id: Tool Help is not needed.
  stand_in::set_library_missing("kernel32.dll", true);
  EXPECT_EQ(realm_detect(), game.address());

  // Without the extended table the first new connection of the plain table wins.
  stand_in::set_library_missing("iphlpapi.dll", true);
  EXPECT_EQ(realm_detect(), other.address());
}

// A second game on the machine: its connection carries the game's name, but not this process's id.
TEST_F(RealmDetect, ASecondGamesConnectionIsNotTheGamesOwnOnTodaysAndOlderSystems) {
  PeerProcess second("bnet_client.py", {"--block", "127.59.6", "--local", "127.0.0.1", "--on-signal", "--name", "StarCraft.exe"});
  ASSERT_TRUE(second.ready());
  realm_prescan();
  second.signal(SIGUSR1);
  ASSERT_TRUE(second.wait_for("connected"));
  LoopbackConnection game(dotted(127, 59, 7, 0), 6112, dotted(127, 200, 0, 4));
  ASSERT_TRUE(game.open());

  EXPECT_EQ(realm_detect(), game.address()) << "GetExtendedTcpTable, as Windows of today has it";

  // An older system: the functions that Vista dropped, and no GetExtendedTcpTable.
  stand_in::set_function_missing("GetExtendedTcpTable", true);
  stand_in::set_function_missing("AllocateAndGetTcpExTableFromStack", false);
  stand_in::set_function_missing("AllocateAndGetUdpExTableFromStack", false);
  EXPECT_EQ(realm_detect(), game.address()) << "AllocateAndGetTcpExTableFromStack";

  // Neither: the plain table's first new connection, whoever owns it.
  stand_in::set_function_missing("AllocateAndGetTcpExTableFromStack", true);
  EXPECT_EQ(realm_detect(), second.address());
}

TEST_F(RealmDetect, AConnectionOpenBeforeTheGameConnectedIsIgnored) {
  LoopbackConnection earlier(dotted(127, 59, 3, 0), 6112);
  ASSERT_TRUE(earlier.open());
  realm_prescan();
  bool recorded = false;
  for (u32 i = 0; i < prescan_count; ++i) recorded |= prescan_ports[i] == earlier.local_port_field();
  EXPECT_TRUE(recorded);

  LoopbackConnection game(dotted(127, 59, 4, 0), 6112, dotted(127, 200, 0, 2));
  ASSERT_TRUE(game.open());
  EXPECT_EQ(realm_detect(), game.address());
  stand_in::set_library_missing("iphlpapi.dll", true);
  EXPECT_EQ(realm_detect(), game.address()) << "the plain table skips it too";
}

TEST_F(RealmDetect, AGameUnderAnotherNameIsFoundOnlyInThePlainTable) {
  realm_prescan();
  stand_in::set_executable_path(dir.file("Notepad.exe").c_str());
  LoopbackConnection game(dotted(127, 59, 5, 0), 6112, dotted(127, 200, 0, 3));
  ASSERT_TRUE(game.open());
  EXPECT_EQ(realm_detect(), game.address()) << "step 3 still finds the one new connection";
}

}  // namespace
