#include "online/rs_client.h"

// The RS client comes with its own work; until then a pass does nothing.
void rs_step(const char*) {}
