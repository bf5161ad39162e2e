// Utilities: where things live and small shared helpers.
//
// Folders. The game folder is where all game data is found, in this order:
// the folder given by "-game <folder>", else $HARBOR_LANE_GAME (when not
// empty), else the program file's folder when it holds game data (a "Bin"
// folder, a *.vpa archive or a patch folder), else the installed game in
// "../share/harbor-lane/demo-game" beside the program. A folder the player
// names that is missing, not a folder or unreadable, a "-game" without a
// folder, and a program folder without data and no installed game are
// reported as the choice's problem, so the launcher can say so and stop.
// The per-user data folder is <XDG data>/<company>/<product>/, or the game
// folder itself with "-userdatainapp" or when any step of finding it fails.
// Folders returned here always end in "/".
//
// Switches. The command line is recorded once at start (UtilSetCommandLine);
// ParamPresent compares a switch with every parameter, ignoring ASCII case.
//
// Helpers: stable sorts, clamping, integer interpolation, integer-text tests,
// month names, padding, the red/blue byte swap. The registry does not exist
// on this platform, so UtilRegistryRead answers empty.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using utilArrayLong = std::vector<int32_t>;
using utilArrayString = std::vector<std::string>;

void UtilitiesStart();
void UtilitiesStop();

// Records the program's parameters (argv[1..]); the program name is not one.
void UtilSetCommandLine(int argc, const char* const* argv);
const utilArrayString& UtilParameters();
bool ParamPresent(const std::string& aSwitch);
// The parameter after the first one equal to the switch (ignoring case), or empty.
std::string ParamValue(const std::string& aSwitch);

enum class gameFolderSource { ProgramFolder, Switch, Environment, InstalledGame };
struct gameFolderChoice {
  std::string folder;  // ends in "/"; the program's folder when nothing better is known
  gameFolderSource source = gameFolderSource::ProgramFolder;
  std::string problem;  // a sentence for the player; empty when the folder is usable
};
gameFolderChoice UtilGameFolderChoice();
std::string UtilGameFolder();
std::string UtilUserDataFolder();
// "CompanyName" or "ProductName" of the build; empty for any other name.
std::string UtilVersionString(const std::string& name);
bool DirectoryExists(const std::string& path);

std::string UtilUpperCase(std::string text);
void UtilSortStringsAscending(utilArrayString& list);
void UtilSortStringsDescending(utilArrayString& list);
// Stable ascending sort by the signed key; the reference travels with its key.
void UtilSortPairs(std::vector<std::pair<int32_t, int32_t>>& pairs);
bool UtilStringInList(const std::string& text, const utilArrayString& list);
int32_t UtilClamp(int32_t value, int32_t bound1, int32_t bound2);
int32_t UtilInterpolate(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
bool UtilIsInteger(const std::string& text);
bool UtilIsPositiveInteger(const std::string& text);
// Value of an integer text, saturated to 32 bits; 0 when it is not one.
int32_t UtilIntegerValue(const std::string& text);
std::string UtilMonthName(int month);
std::string UtilPadLeft(std::string text, char c, size_t width);
uint32_t UtilSwapRedBlue(uint32_t colour);
std::string UtilRegistryRead(const std::string& keyPath, const std::string& valueName);
