#pragma once
// The bridge to the Miranda instant-messaging plugin on this machine (UDP on the loopback:
// messages arrive on port 2078 and are shown, the i command sends to port 2077), and the whisper
// reply of the r command.
#include "platform/platform.h"

inline constexpr u16 im_listen_port = 2078;
inline constexpr u16 im_send_port = 2077;

// Started at plugin start-up: shows every datagram that arrives on 127.0.0.1:2078. Ends, silently,
// when its socket cannot be set up or a receive fails.
unsigned PLAT_CALLBACK im_listener_thread(void* unused);
// The longest datagram shown whole; a longer one is cut to it.
inline constexpr int im_datagram_max = 32768;
// Shows one received datagram: buffer holds its `received` bytes (at most im_datagram_max) and
// one byte more for the terminator that is put after them (the sender's is not relied on).
// During a game or replay a text longer than 80 characters is cut, with "..".
void im_datagram_show(char* buffer, int received);
// Sends text and its terminator to the Miranda side, when its window ("IM2VK") exists.
void im_send(const char* text);

// Names of up to 32 characters: who last whispered the player, and whom r answers.
extern char last_whisperer[33];
extern char reply_target[33];

// Every line the game prints: a whisper ("<From: name> message") notes its sender.
void whisper_capture(const char* line);
// Enter while the chat box is closed: r answers the last whisperer from now on.
void whisper_reply_latch();
// A space typed in the chat box: after "\r" it says whom the reply goes to.
void whisper_reply_hint();
// The r command: "/w <target> <message>" through the game's chat sender.
void whisper_reply_send(const char* message);
