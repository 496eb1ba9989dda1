// The platform contract tests: the same tests over the stand-in and over Windows (Wine).
#include <gtest/gtest.h>

#include "platform/platform.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!plat::winsock_start()) return 2;  // the plugin's start-up does the same before any socket
  return RUN_ALL_TESTS();
}
