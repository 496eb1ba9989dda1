#pragma once
// The account the ladder created for a new player. Its password is shown once, in the game's
// chat area or on the Battle.net chat screen, and never goes to the debug log or the log pane.
// Launcher thread only.

// Shows the account now when the chat area or the Battle.net chat screen is there to show it,
// else keeps it (in memory only) for registration_notice_flush.
void registration_notice(const char* user, const char* password);
// Shows a kept account once it can be shown (each pass of the launcher thread), then forgets
// its password.
void registration_notice_flush();
