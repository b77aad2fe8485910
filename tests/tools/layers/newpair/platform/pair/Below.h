#pragma once

#include "pair/Above.h"
