// WinSock's form of an IPv4 address and port (platform/win32/endpoint.h), in a file of its own:
// the game stand-in's Windows build links it without the rest of the platform's sockets.
#include "platform/win32/endpoint.h"

namespace plat {

sockaddr_in endpoint(u32 address, u16 port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  in.sin_addr.s_addr = htonl(address);
  return in;
}

}  // namespace plat
