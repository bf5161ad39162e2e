// Bootstrap: starts the engine's modules in their fixed order and stops them
// in reverse. The log starts first so every later start step can report, and
// each start step lists its module's version line under "-ver", so the
// version list shows the start order.
#pragma once

#include <cstdint>

// The groups of modules a program can ask for. The file group (log,
// utilities, data files, images, models, fonts, settings, region maps)
// always starts; the others are added as a program needs them. A group left
// out costs nothing: without video no window system is reached, without sound
// no sound device is opened and the sound libraries say nothing.
enum moduleGroup : uint32_t {
  kModulesFiles = 0,
  kModulesVideo = 1u << 0,  // input, graphics, render windows
  kModulesSound = 1u << 1,  // Ogg Vorbis, OpenAL, the audio mixer
  kModulesGame = 1u << 2,   // state machine, scripts, game layer
  kModulesAll = kModulesVideo | kModulesSound | kModulesGame,
};

void ModulesStart(uint32_t groups = kModulesAll);
void ModulesStop();
