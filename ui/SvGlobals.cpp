#include "ui/SvGlobals.h"

#include "engine/SvEngine.h"
#include "resources/SvResources.h"

// Both in this one file, in this order: static initialisation runs in the order of definition
// within a file, and exit runs it backwards (images unregistered first, engine destroyed last).
SvEngine svEngine;
static SvResources svResources;
