#pragma once
// Who we are, as the launcher, the player and the log see it. The web-site address and the
// update host are build settings (VELKOR_WEBSITE, VELKOR_UPDATE_HOST in CMake).
#ifndef VELKOR_WEBSITE
#define VELKOR_WEBSITE "http://velkor.example.org"
#endif
// The banner drawn at game start names the web site too (a literal, for a writable buffer).
#define VELKOR_BANNER_WEBSITE VELKOR_WEBSITE

#ifndef VELKOR_UPDATE_HOST
#define VELKOR_UPDATE_HOST "velkor.example.org"
#endif

inline constexpr int plugin_build_version = 97;
inline constexpr int plugin_game_build = 7;  // StarCraft: Brood War 1.14
inline constexpr char plugin_name[] = "Velkor for 1.14";
inline constexpr char plugin_module_name[] = "vlk114.qpl";
inline constexpr char website_address[] = VELKOR_WEBSITE;
inline constexpr char update_host[] = VELKOR_UPDATE_HOST;
