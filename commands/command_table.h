#pragma once
// The chat commands of the plugin and their settings.

// Fills the command table and loads each setting from the configuration file.
void command_table_init();
