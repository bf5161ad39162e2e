// A platform file that reaches up to the shell: the floor check must refuse it.
#pragma once

#include "shell/Upward.h"
