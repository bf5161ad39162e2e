/*
 * Starts and stops the engine's modules from one table of paired functions. A start walks the
 * table forwards, running the rows whose group was asked for, and remembers the groups. A stop
 * walks it backwards with the same filter, so a module ends before those that started ahead of it.
 */
#include "shell/Bootstrap.h"

#include "audio/OggBinding.h"
#include "audio/OpenALBinding.h"
#include "audio/rynAudio.h"
#include "framework/rynDataFile.h"
#include "framework/rynIni.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "game/UntGame.h"
#include "graphics/rynFont.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynMat.h"
#include "graphics/rynModel.h"
#include "image/rynImage.h"
#include "image/rynImageGIF.h"
#include "image/rynImageJPG.h"
#include "input/rynInput.h"
#include "script/rynScript.h"
#include "shell/GameMain.h"
#include "shell/UntRender.h"
#include "state/rynState.h"

namespace {

// Rows that leave out the third field belong to the file group.
struct moduleSteps {
  void (*start)();
  void (*stop)();
  uint32_t group = kModulesFiles;  // started only when the group is asked for
};

// Start order; stop runs the same table backwards.
constexpr moduleSteps kModules[] = {
    {LogStart, LogStop},
    {UtilitiesStart, UtilitiesStop},
    {DataFileStart, DataFileStop},
    {ImageGIFStart, ImageGIFStop},
    {ImageJPGStart, ImageJPGStop},
    {ImageStart, ImageStop},
    {ModelStart, ModelStop},
    {FontStart, FontStop},
    {IniStart, IniStop},
    {InputStart, InputStop, kModulesVideo},
    {GraphicsStart, GraphicsStop, kModulesVideo},
    {RenderStart, RenderStop, kModulesVideo},
    {MatStart, MatStop},
    {OggBindingStart, OggBindingStop, kModulesSound},
    {OpenALBindingStart, OpenALBindingStop, kModulesSound},
    {AudioInit, AudioShutdown, kModulesSound},
    {StateStart, StateStop, kModulesGame},
    {ScriptInit, ScriptShutdown, kModulesGame},
    {GameLayerReset, GameLayerReset, kModulesGame},
    {GameMainStart, GameMainStop, kModulesGame},
};

// The groups that were started, so that stopping matches.
uint32_t g_started = kModulesFiles;

// The file group is 0, so masking could never select it; it needs its own test. With groups = 1,
// video rows pass (1 & 1) and sound rows do not (2 & 1 = 0).
bool Wanted(const moduleSteps& m, uint32_t groups) { return m.group == kModulesFiles || (m.group & groups) != 0; }

}  // namespace

void ModulesStart(uint32_t groups) {
  g_started = groups;
  for (const moduleSteps& m : kModules)
    if (Wanted(m, groups)) m.start();
}

void ModulesStop() {
  // The test decrements first, so the unsigned index visits the last row down to 0 without
  // wrapping inside the loop.
  for (size_t i = std::size(kModules); i-- > 0;)
    if (Wanted(kModules[i], g_started)) kModules[i].stop();
}
