// The input header that comes back to graphics.
#pragma once

#include "graphics/Round.h"
