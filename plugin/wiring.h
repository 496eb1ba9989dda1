#pragma once
// Connects the subsystems where a lower layer tells a higher one: each lower layer offers a
// hook, and this sets them all, once, at start-up.
void subsystems_connect();
