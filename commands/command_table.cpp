#include "commands/command_table.h"

void command_table_init() {}
