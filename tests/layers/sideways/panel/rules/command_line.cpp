// One room's rules reaching into another room's.
#include "strip/rules/load_line.h"
