// Bootstrap: starts the engine's modules in their fixed order and stops them
// in reverse. The log starts first so every later start step can report, and
// each start step lists its module's version line under "-ver", so the
// version list shows the start order.
#pragma once

void ModulesStart();
void ModulesStop();
