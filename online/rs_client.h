#pragma once
// The RS presence client of the RusSrv server: a nick packet every pass of the launcher thread.

// One pass with the Battle.net account name (launcher thread only).
void rs_step(const char* account_name);
