#pragma once

// A unit that includes the unit it is included by: the layer check must fail.
#include "pair/Below.h"
