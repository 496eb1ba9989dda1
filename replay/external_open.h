#pragma once
// Handing a file or an address to the program the system associates with it: the replay to the
// replay analyser (bwchart), the web site to the browser (website), the exported chat to the
// text editor (rwtexport).

enum class ShellOpen { opened, unassociated, failed };

// Asks the shell to open target and reads its answer: 31 and 27 say the type has no (complete)
// association, a value above 32 says it opened, anything else is a failure.
ShellOpen open_with_shell(const char* target);

// True when a replay is on screen; otherwise, during a game, says that a replay is needed.
bool replay_on_screen_or_say();

// The bwchart command: the replay being watched, opened with the program for ".rep" files.
void bwchart_open();
// The website command: the plugin's web site in the default browser.
void website_open();
