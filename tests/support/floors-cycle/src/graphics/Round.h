// A graphics header that uses input, whose header uses graphics again: both
// folders are on one floor, and the floor check must refuse the circle.
#pragma once

#include "input/Back.h"
