/*
 * Collects helpers for the command line, for finding the game and user data folders, and for
 * sorting, numbers and text. The parameters stored by UtilSetCommandLine are the only state kept
 * here, so it must run before anything that looks for a switch, including the folder functions.
 * The game folder is worked out afresh on each call from the switch, the environment and then the
 * disk; the user data folder starts from that result and falls back to it.
 */
#include "framework/rynUtilities.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include <unistd.h>

#include "framework/rynLog.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

struct utilitiesState {
  utilArrayString parameters;
};
utilitiesState g;

std::string WithTrailingSeparator(std::string path) {
  // Either kind of separator is accepted at the end, so none is doubled.
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
  return path;
}

// Creates the folder when missing; true when it exists afterwards.
bool EnsureFolder(const std::string& path) {
  std::error_code ec;
  // create_directory makes one level only, so the parent must exist already.
  if (!fs::is_directory(path, ec)) fs::create_directory(path, ec);
  return fs::is_directory(path, ec);
}

// Swaps neighbours until a pass changes nothing. less must be strict: if it held for equal items,
// they would be swapped forever. Being strict, it also keeps equal items in their order.
template <typename Less>
void BubbleSort(utilArrayString& list, Less less) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (size_t i = 1; i < list.size(); ++i) {
      if (less(list[i], list[i - 1])) {
        std::swap(list[i], list[i - 1]);
        swapped = true;
      }
    }
  }
}

// Character-code order, a prefix sorting before the longer text.
bool ByteLess(const std::string& a, const std::string& b) {
  // char may be signed; the cast makes bytes from 0x80 up sort after ASCII instead of before it.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return uint8_t(x) < uint8_t(y); });
}

}  // namespace

void UtilitiesStart() { LogVersion("rynUtilities - Version 1.0"); }

void UtilitiesStop() {}

void UtilSetCommandLine(int argc, const char* const* argv) {
  g.parameters.clear();
  // Starts at 1 because argv[0] is the program, not a parameter.
  for (int i = 1; i < argc; ++i) g.parameters.emplace_back(argv[i]);
}

const utilArrayString& UtilParameters() { return g.parameters; }

std::string UtilUpperCase(std::string text) {
  // Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters stay intact.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

bool ParamPresent(const std::string& aSwitch) {
  std::string wanted = UtilUpperCase(aSwitch);
  for (const std::string& p : g.parameters)
    if (UtilUpperCase(p) == wanted) return true;
  return false;
}

// The value is the parameter right after the switch, whatever it looks like. A switch in last
// place has none and gives empty text, the same as a missing switch.
std::string ParamValue(const std::string& aSwitch) {
  std::string wanted = UtilUpperCase(aSwitch);
  for (size_t i = 0; i + 1 < g.parameters.size(); ++i)
    if (UtilUpperCase(g.parameters[i]) == wanted) return g.parameters[i + 1];
  return {};
}

namespace {

std::string Normalized(const std::string& folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec);
  // Works on the text alone, without following links: "/a/b/../c" becomes "/a/c". If no absolute
  // path can be formed, the name is kept as given.
  return ec ? folder : absolute.lexically_normal().string();
}

bool NameIs(const std::string& name, const std::string& upper) { return UtilUpperCase(name) == upper; }

// A folder holds game data when it has a "Bin" folder, a packed archive or
// a patch folder (names in any case).
bool HoldsGameData(const fs::path& folder) {
  std::error_code ec;
  // The error_code forms do not throw; a folder that cannot be listed simply counts as holding no
  // game data.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::string upper = UtilUpperCase(name);
    bool isFolder = it->is_directory(ec);
    // Eleven characters are "PATCH" plus six digits.
    bool patch = upper.size() == 11 && upper.rfind("PATCH", 0) == 0 &&
                 std::all_of(upper.begin() + 5, upper.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (isFolder && (upper == "BIN" || patch)) return true;
    if (!isFolder && upper.size() > 4 && upper.ends_with(".VPA")) return true;
  }
  return false;
}

// What is wrong with a folder named by the player, or nothing.
std::string FolderProblem(const std::string& folder, const char* from) {
  // The tests run from the most basic to the most specific, so the player is told the first thing
  // that fails.
  std::string named = "The game folder \"" + folder + "\" (" + from + ")";
  std::error_code ec;
  fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) return named + " does not exist.";
  if (!fs::is_directory(status)) return named + " is not a folder.";
  fs::directory_iterator probe(folder, ec);
  // Listing a folder needs read permission, but opening the files in it needs execute permission
  // too, so both are asked for.
  if (ec || ::access(folder.c_str(), R_OK | X_OK) != 0) return named + " cannot be read.";
  if (!HoldsGameData(folder))
    return named + " holds no game data: no \"Bin\" folder, no \".vpa\" archive and no patch folder.";
  return {};
}

}  // namespace

// Order of choice: -game, then HARBOR_LANE_GAME, then the program's folder, then the installed
// demo game. A folder named by the player is returned even when it has a problem; the search never
// moves on to another one behind the player's back.
gameFolderChoice UtilGameFolderChoice() {
  gameFolderChoice choice;
  bool switchGiven = false;
  // ParamValue cannot tell a missing switch from one without a value, so presence is checked
  // separately.
  for (const std::string& p : g.parameters) switchGiven = switchGiven || NameIs(p, "-GAME");
  std::string folder = ParamValue("-game");
  if (switchGiven && folder.empty()) {
    choice.problem = "The switch -game needs a folder: -game <folder>.";
  } else if (!folder.empty()) {
    choice.source = gameFolderSource::Switch;
    choice.problem = FolderProblem(folder, "from -game");
  } else if (const char* env = std::getenv("HARBOR_LANE_GAME"); env && env[0]) {
    folder = env;
    choice.source = gameFolderSource::Environment;
    choice.problem = FolderProblem(folder, "from HARBOR_LANE_GAME");
  }
  if (!folder.empty()) {
    choice.folder = WithTrailingSeparator(Normalized(folder));
    return choice;
  }
  fs::path program = fs::path(PlatformProgramPath()).parent_path();
  // A program in "/opt/hl/bin" looks in "/opt/hl/share/harbor-lane/demo-game".
  fs::path installed = (program / ".." / "share" / "harbor-lane" / "demo-game").lexically_normal();
  choice.folder = WithTrailingSeparator(program.string());
  // A problem at this point can only be -game without a folder. It is reported along with the
  // program's folder, and no search follows.
  if (!choice.problem.empty() || HoldsGameData(program)) return choice;
  if (HoldsGameData(installed)) {
    choice.folder = WithTrailingSeparator(installed.string());
    choice.source = gameFolderSource::InstalledGame;
    return choice;
  }
  choice.problem = "No game data was found in the program's folder \"" + program.string() + "\" nor in \"" +
                   installed.string() + "\"; name the game folder with -game <folder> or HARBOR_LANE_GAME.";
  return choice;
}

std::string UtilGameFolder() { return UtilGameFolderChoice().folder; }

// Builds <local data>/<company>/<product>/, creating the last two levels when missing. If a step
// fails or there is no product name, the game folder is used instead.
std::string UtilUserDataFolder() {
  std::string result = UtilGameFolder();
  if (ParamPresent("-userdatainapp")) return result;
  std::string path = PlatformLocalDataFolder();
  if (path.empty() || !DirectoryExists(path)) return result;
  path = WithTrailingSeparator(path);
  std::string company = UtilVersionString("CompanyName");
  if (!company.empty()) {
    path += company + "/";
    // The result is not needed here, because the DirectoryExists test below catches a failure.
    EnsureFolder(path);
  }
  if (!DirectoryExists(path)) return result;
  std::string product = UtilVersionString("ProductName");
  if (product.empty()) return result;
  path += product + "/";
  return EnsureFolder(path) ? path : result;
}

std::string UtilVersionString(const std::string& name) {
  if (name == "CompanyName") return HL_COMPANY_NAME;
  if (name == "ProductName") return HL_PRODUCT_NAME;
  return {};
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

void UtilSortStringsAscending(utilArrayString& list) { BubbleSort(list, ByteLess); }

void UtilSortStringsDescending(utilArrayString& list) {
  // Swapping the arguments, rather than negating the result, keeps the comparison strict as
  // BubbleSort needs.
  BubbleSort(list, [](const std::string& a, const std::string& b) { return ByteLess(b, a); });
}

// Orders by the first number only; pairs sharing it keep their order, so {2,9} {1,5} {2,3} becomes
// {1,5} {2,9} {2,3}.
void UtilSortPairs(std::vector<std::pair<int32_t, int32_t>>& pairs) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool UtilStringInList(const std::string& text, const utilArrayString& list) {
  for (const std::string& s : list)
    if (s == text) return true;
  return false;
}

int32_t UtilClamp(int32_t value, int32_t bound1, int32_t bound2) {
  // The bounds may come in either order: clamping 7 to 5 and 0 gives 5.
  int32_t low = std::min(bound1, bound2), high = std::max(bound1, bound2);
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

int32_t UtilInterpolate(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  // Equal c and e would make the division below divide by zero.
  if (c == e) return a;
  uint32_t product = uint32_t(b - a) * uint32_t(d - c);
  return int32_t(uint32_t(a) + product / uint32_t(e - c));
}

// Accepts digits with at most one leading "-"; a "+", a blank or a lone "-" is refused. Length is
// not limited, so the number may not fit in 32 bits.
bool UtilIsInteger(const std::string& text) {
  if (text.empty()) return false;
  size_t start = text[0] == '-' ? 1 : 0;
  if (start == text.size()) return false;
  for (size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Text that is not an integer gives 0, and numbers out of range give the nearest int32_t limit.
int32_t UtilIntegerValue(const std::string& text) {
  if (!UtilIsInteger(text)) return 0;
  bool negative = text[0] == '-';
  int64_t value = 0;
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping here keeps long digit strings from overflowing value. The extra 1 lets 2147483648
    // through, which is the size of the lowest negative number.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

bool UtilIsPositiveInteger(const std::string& text) { return UtilIsInteger(text) && UtilIntegerValue(text) > 0; }

std::string UtilMonthName(int month) {
  static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? names[month - 1] : "";
}

// Padding "7" with '0' to width 3 gives "007"; text already that wide is returned whole, never
// cut.
std::string UtilPadLeft(std::string text, char c, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), c);
  return text;
}

uint32_t UtilSwapRedBlue(uint32_t colour) {
  // The first and third bytes trade places while the other two stay: 0x11223344 becomes
  // 0x11443322.
  return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

std::string UtilRegistryRead(const std::string&, const std::string&) { return {}; }
