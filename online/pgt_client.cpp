#include "online/pgt_client.h"

u8 pgt_connected = 0;
u8 pgt_given_up = 0;

// The PGT client comes with its own work; until then a pass does nothing.
void pgt_step() {}
void pgt_close() { pgt_connected = 0; }
