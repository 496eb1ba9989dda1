#pragma once
// Installs the plugin's patches and hooks into the game's code, once, at start-up. Sets
// patches_installed at its end, also after failures.
void install_patches();
