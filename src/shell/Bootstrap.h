// Bootstrap: starts the engine's modules in their fixed order and stops them
// in reverse. The log starts first so every later start step can report, and
// each start step lists its module's version line under "-ver", so the
// version list shows the start order.
#pragma once

// Without sound the sound modules stay off: no sound device is opened and
// the sound libraries say nothing (the toolkit's commands that play nothing).
void ModulesStart(bool sound = true);
void ModulesStop();
