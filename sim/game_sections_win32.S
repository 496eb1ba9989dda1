/* The game's sections of StarCraft.exe, first in the image (the link script places them at the
   addresses of build 1.14). The stand-in fills them at start. Code and import slots are zeros in
   the file (the loader maps a code section only from the file); data and heap are uninitialised. */
.section .gtext,"xr"
.space 0x004FD000 - 0x00401000
.section .grdata,"dr"
.space 0x004FE000 - 0x004FD000
.section .gsys,"xr"
.space 0x00500000 - 0x004FE000
.section .gdata,"bw"
.space 0x00800000 - 0x00500000
