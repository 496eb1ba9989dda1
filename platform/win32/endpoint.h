#pragma once
// An IPv4 address and port as WinSock takes them, for Windows code only (platform/win32/ and the
// game stand-in's Windows build): the platform's calls take both in host byte order.
#include <winsock2.h>

#include "platform/types.h"

namespace plat {

// sin_addr and sin_port in network byte order.
sockaddr_in endpoint(u32 address, u16 port);

}  // namespace plat
