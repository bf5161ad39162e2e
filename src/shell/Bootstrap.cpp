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
#include "shell/UntRender.h"
#include "script/rynScript.h"
#include "state/rynState.h"

namespace {

struct moduleSteps {
  void (*start)();
  void (*stop)();
  bool sound = false;  // a sound module: left out when nothing will play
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
    {InputStart, InputStop},
    {GraphicsStart, GraphicsStop},
    {RenderStart, RenderStop},
    {MatStart, MatStop},
    {OggBindingStart, OggBindingStop, true},
    {OpenALBindingStart, OpenALBindingStop, true},
    {AudioInit, AudioShutdown, true},
    {StateStart, StateStop},
    {ScriptInit, ScriptShutdown},
    {GameLayerReset, GameLayerReset},
};

// Whether the sound modules were started, so that stopping matches.
bool g_soundStarted = false;

}  // namespace

void ModulesStart(bool sound) {
  g_soundStarted = sound;
  for (const moduleSteps& m : kModules)
    if (sound || !m.sound) m.start();
}

void ModulesStop() {
  for (size_t i = std::size(kModules); i-- > 0;)
    if (g_soundStarted || !kModules[i].sound) kModules[i].stop();
}
