/*
 * Sets the command line first, so that the switches are in place when the platform layer and then
 * the modules start; stopping takes the reverse order.
 */
#include "support/EngineStart.h"

#include "platform/Platform.h"
#include "shell/Bootstrap.h"
#include "support/TestSupport.h"

namespace test {

void StartEngine(const std::string& gameFolder, const std::vector<std::string>& switches) {
  std::vector<std::string> params{"-game", gameFolder, "-userdatainapp"};
  params.insert(params.end(), switches.begin(), switches.end());
  SetCommandLine(params);
  PlatformStart();
  ModulesStart();
}

void StopEngine() {
  ModulesStop();
  PlatformStop();
}

}  // namespace test
