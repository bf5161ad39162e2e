// Fuzzes the save file readers: the input is written as a save file in the
// player's folder and then loaded as the game loads a save (the state
// variables into a table with two named states, the game data through
// FileLoadGameAppData into the agent table), read whole as the toolkit does,
// and listed as the save list reads the folder at start-up. No display is
// open, so thumbnails and item images are refused with a log line.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/rynDataFile.h"
#include "framework/rynUtilities.h"
#include "game/GameAgents.h"
#include "game/GameSaveFile.h"
#include "game/GameSaves.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

namespace {

std::string gPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/hl-savegame-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) abort();
  gPath = std::string(pattern) + "/fuzz.sav";
  std::atexit([] { std::filesystem::remove_all(std::filesystem::path(gPath).parent_path()); });
  std::vector<const char*> argv{"savegame_fuzz", "-game", pattern, "-userdatainapp"};
  UtilSetCommandLine(int(argv.size()), argv.data());
  DataFileStart();
  StateStart();
  StateSetUpdate(6, [] { return 0; });
  StateSetUpdate(3, [] { return 0; });
  StateSetSaveName(6, "GAME");
  StateSetSaveName(3, "OTHER");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(gPath.c_str(), "wb");
  if (!f) abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (!StateDataLoad(gPath, FileLoadGameAppData)) abort();
  for (int32_t i = 0; i < AgentCount(); ++i) {
    const agent* a = AgentAt(i);
    if (a->inventory.size() > size) abort();  // every item takes bytes of the file
  }
  AgentsRemoveAll();
  std::string error;
  if (std::optional<saveFile> whole = SaveFileRead({data, size}, error))
    if (whole->app.thumbnail.size() * 4 > size) abort();
  SaveListLoad();
  if (SaveList().empty() || SaveList().size() > 2) abort();
  SaveListClose();
  for (stateDef& s : StateTable()) {
    if (s.variables.size() > size) abort();  // every variable takes bytes of the file
    s.variables.clear();
  }
  return 0;
}
