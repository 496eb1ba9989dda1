#pragma once
// The chat commands that hand the replay on screen to other programs; plugin/ puts them into
// the command table.
#include "commands/command_table.h"

// bwchart: the replay with the program for .rep files.
void handle_bwchart(CommandValue value, u32 no_argument, u32 index);
// website: Velkor's web site in the browser.
void handle_website(CommandValue value, u32 no_argument, u32 index);
// rwtexport: the replay's chat as <replay>.rep.txt, opened.
void handle_rwtexport(CommandValue value, u32 no_argument, u32 index);
