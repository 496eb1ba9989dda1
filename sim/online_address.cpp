// The scenario's server addresses, the same on both sides of the stand-in.
#include "platform/net.h"
#include "sim/online.h"

namespace sim {

bool address_range(const std::string& address, u32* first, u32* last) {
  if (address.size() > 2 && address.compare(address.size() - 2, 2, ".*") == 0) {
    u32 block = 0;
    if (!plat::parse_ipv4((address.substr(0, address.size() - 1) + "0").c_str(), &block)) return false;
    *first = block + 2;
    *last = block + 254;
    return true;
  }
  if (!plat::parse_ipv4(address.c_str(), first)) return false;
  *last = *first;
  return true;
}

}  // namespace sim
