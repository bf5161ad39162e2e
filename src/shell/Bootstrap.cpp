#include "shell/Bootstrap.h"

#include "framework/rynDataFile.h"
#include "framework/rynIni.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynFont.h"
#include "script/rynScript.h"
#include "state/rynState.h"

namespace {

struct moduleSteps {
  void (*start)();
  void (*stop)();
};

// Start order; stop runs the same table backwards.
constexpr moduleSteps kModules[] = {
    {LogStart, LogStop},
    {UtilitiesStart, UtilitiesStop},
    {DataFileStart, DataFileStop},
    {FontStart, FontStop},
    {IniStart, IniStop},
    {StateStart, StateStop},
    {ScriptInit, ScriptShutdown},
};

}  // namespace

void ModulesStart() {
  for (const moduleSteps& m : kModules) m.start();
}

void ModulesStop() {
  for (size_t i = std::size(kModules); i-- > 0;) kModules[i].stop();
}
