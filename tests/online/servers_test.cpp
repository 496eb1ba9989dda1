// The configured servers: defaults, every key of section "Servers", and bad values.
#include <gtest/gtest.h>

#include <string>

#include "online/servers.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Servers, MissingFileKeepsTheDefaults) {
  TempDir dir;
  // The folder is empty, so servers_load finds no file.
  servers_load(dir.file("Velkor.ini").c_str());
  ServerConfig defaults = servers_default();
  EXPECT_EQ(servers.europe, defaults.europe);
  // The first octet is packed into the top byte: 0xD5 is 213.
  EXPECT_EQ(servers.europe, 0xD5F86A00u);  // 213.248.106
  EXPECT_STREQ(servers.ladder_web.name, "ladder.example.org");
  EXPECT_EQ(servers.ladder_web.port, 80);
  EXPECT_STREQ(servers.pgt_access_word, "tazm");
}

TEST(Servers, EveryKeyIsRead) {
  TempDir dir;
  // Lines end in CRLF. The key in [Velkor] lies outside [Servers] and must not be read as a
  // server. Three-part blocks such as useast=127.0.1 fill the top three bytes and leave the lowest
  // one zero, giving 0x7F000100.
  dir.write("Velkor.ini",
            "[Velkor]\r\napmlive=1\r\n[Servers]\r\nladder=127.0.0.2\r\nladder_web=127.0.0.3:8080\r\n"
            "rusrv=127.0.0.4\r\nrs_web=rs.local\r\nbnetx=127.0.0.5\r\npgt=localhost\r\n"
            "pgt_access_word=secret\r\nnetcraft=127.0.0.6\r\nuseast=127.0.1\r\nuswest=127.0.2\r\n"
            "europe=127.0.0\r\nasia=10.9.8\r\n");
  servers_load(dir.file("Velkor.ini").c_str());
  EXPECT_EQ(servers.ladder, 0x7F000002u);
  EXPECT_STREQ(servers.ladder_web.name, "127.0.0.3");
  // "host:port" splits into the name and the port.
  EXPECT_EQ(servers.ladder_web.port, 8080);
  EXPECT_EQ(servers.rusrv, 0x7F000004u);
  EXPECT_STREQ(servers.rs_web.name, "rs.local");
  // Without ":port" a web host gets port 80.
  EXPECT_EQ(servers.rs_web.port, 80);
  EXPECT_EQ(servers.bnetx, 0x7F000005u);
  EXPECT_STREQ(servers.pgt, "localhost");
  EXPECT_STREQ(servers.pgt_access_word, "secret");
  EXPECT_EQ(servers.netcraft, 0x7F000006u);
  EXPECT_EQ(servers.useast, 0x7F000100u);
  EXPECT_EQ(servers.uswest, 0x7F000200u);
  EXPECT_EQ(servers.europe, 0x7F000000u);
  EXPECT_EQ(servers.asia, 0x0A090800u);
}

TEST(Servers, BadValuesKeepTheDefaults) {
  TempDir dir;
  // Each value is bad in its own way: an octet of 300, port 0, a space in a host name, four parts
  // for europe where the valid block has three, and a slash in pgt.
  dir.write("Velkor.ini",
            "[Servers]\r\nladder=300.1.1.1\r\nladder_web=host:0\r\nrs_web=bad host\r\neurope=1.2.3.4\r\n"
            "pgt=a/b\r\n");
  servers_load(dir.file("Velkor.ini").c_str());
  ServerConfig defaults = servers_default();
  EXPECT_EQ(servers.ladder, defaults.ladder);
  EXPECT_STREQ(servers.ladder_web.name, defaults.ladder_web.name);
  EXPECT_STREQ(servers.rs_web.name, defaults.rs_web.name);
  EXPECT_EQ(servers.europe, defaults.europe);
  EXPECT_STREQ(servers.pgt, defaults.pgt);
}

TEST(Servers, WebHostForms) {
  struct Case {
    const char* text;
    bool valid;
    const char* name;
    u16 port;
  };
  // Ports from 1 to 65535 pass. 65536, -1, an empty port, trailing characters after the port, an
  // empty name, a space and an empty text are all rejected.
  const Case cases[] = {{"example.org", true, "example.org", 80},  {"127.0.0.2:8000", true, "127.0.0.2", 8000},
                        {"h:65535", true, "h", 65535},              {"h:65536", false, "", 0},
                        {"h:", false, "", 0},                       {":80", false, "", 0},
                        {"h:80x", false, "", 0},                    {"h:-1", false, "", 0},
                        {"a b", false, "", 0},                      {"", false, "", 0}};
  for (const Case& c : cases) {
    WebHost host{};
    EXPECT_EQ(web_host_parse(c.text, &host), c.valid) << c.text;
    // After a rejection the host's contents are not checked.
    if (c.valid) {
      EXPECT_STREQ(host.name, c.name);
      EXPECT_EQ(host.port, c.port);
    }
  }
}

}  // namespace
