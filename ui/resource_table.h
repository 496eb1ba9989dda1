#pragma once
// The stand-in's copy of the library's resources (stand-in builds; the Windows library carries
// them as real resources).
#include "platform/standin/stand_in_gui.h"

extern "C" const stand_in::ModuleResources velkor_module_resources;
