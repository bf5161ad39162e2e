// hlc mat: region maps.
//   hlc mat build IMAGE OUT.mat [--names FILE]
//   hlc mat info MAT
//
// build turns an 8-bit indexed BMP or PCX into a map: every palette colour
// the picture uses becomes an entry (in palette order), the cells are coded
// as runs in row order. FILE names entries by palette index, one
// "<index> <name>" per line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/rynBytes.h"
#include "framework/rynUtilities.h"
#include "graphics/rynMat.h"
#include "hlcCommand.h"
#include "image/rynImage.h"

namespace {

namespace fs = std::filesystem;

// Palette index of every pixel: the first palette entry of the pixel's colour.
bool PaletteIndices(const imageData& image, std::vector<uint8_t>& indices) {
  // Colours are compared without their top byte, so a pixel and a palette entry match on their low
  // 24 bits alone.
  std::map<uint32_t, uint8_t> indexOf;
  // Going from 255 down to 0 lets the lowest index win when a colour is in the palette twice: with
  // the same red at 3 and 7, 7 is stored first and 3 overwrites it. Both then become one region,
  // named by index 3.
  for (int i = 255; i >= 0; --i) indexOf[image.palette[size_t(i)] & 0xFFFFFFu] = uint8_t(i);
  indices.clear();
  for (uint32_t p : image.pixels) {
    auto it = indexOf.find(p & 0xFFFFFFu);
    if (it == indexOf.end()) return false;
    indices.push_back(it->second);
  }
  return true;
}

// Fills names from a text file, one entry per line, and stops at the first bad line with its
// number in error. When an index is listed twice, the later name replaces the earlier one.
bool ReadNames(const std::string& path, std::map<int, std::string>& names, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read names file " + path;
    return false;
  }
  std::string line;
  // Blank lines are skipped but still counted, so the number in a message matches the line in an
  // editor.
  for (int number = 1; std::getline(in, line); ++number) {
    // getline removes only the line feed, so a file with CRLF line ends would otherwise leave a
    // carriage return in the name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    size_t blank = line.find(' ');
    std::string index = line.substr(0, blank);
    // Only the first blank separates, so "12 front door" gives index 12 and the name "front door".
    // A line with no blank gives an empty name.
    std::string name = blank == std::string::npos ? "" : line.substr(blank + 1);
    // The name limit comes from the map format: Build stores the length of a name in one byte.
    if (!UtilIsInteger(index) || UtilIntegerValue(index) < 0 || UtilIntegerValue(index) > 255 || name.size() > 255) {
      error = path + ":" + std::to_string(number) + ": expected \"<palette index 0-255> <name>\"";
      return false;
    }
    names[UtilIntegerValue(index)] = name;
  }
  return true;
}

int Build(const std::string& imagePath, const std::string& out, const std::string& namesPath) {
  std::string ext = ImageExtension(imagePath);
  if (ext != ".BMP" && ext != ".PCX") return HlcFail("mat", "the picture must be an 8-bit BMP or PCX file");
  if (!fs::is_regular_file(imagePath)) return HlcFail("mat", "no such file: " + imagePath);
  std::map<int, std::string> names;
  std::string error;
  // The names are read before the engine starts, so a bad names file can return at once without
  // HlcEngineStop.
  if (!namesPath.empty() && !ReadNames(namesPath, names, error)) return HlcFail("mat", error);
  fs::path absolute = fs::absolute(imagePath);
  // The picture's own folder serves as the game folder, which is why ImageLoad gets the bare file
  // name.
  HlcEngineStart(absolute.parent_path().string(), {}, kModulesFiles);
  imageLink image;
  ImageLoad(absolute.filename().string(), image);
  HlcEngineStop();
  if (!image || image->failed || image->width <= 0 || image->height <= 0)
    return HlcFail("mat", "cannot read the picture " + imagePath);
  if (image->bitsPerPixel > 8)
    return HlcFail("mat", "the picture is not an indexed (8 bits or fewer) picture: " + imagePath);
  std::vector<uint8_t> indices;
  if (!PaletteIndices(*image, indices)) return HlcFail("mat", "a pixel's colour is not in the palette");
  bool used[256] = {};
  for (uint8_t i : indices) used[i] = true;
  // Maps a palette index to its entry number, leaving no gaps: if the picture uses indices 0, 5
  // and 9, they become entries 0, 1 and 2.
  uint8_t entryOf[256] = {};
  byteWriter entries;
  int count = 0;
  for (int i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    // The count is stored in one byte. The test fires when a 256th used colour turns up, so
    // entries are numbered 0 to 254 at most.
    if (count == 255) return HlcFail("mat", "a map holds at most 255 regions; the picture uses more colours");
    entryOf[i] = uint8_t(count++);
    entries.U32(image->palette[size_t(i)]);
    // An index without a name gets an empty string here, written as length 0. Names given for
    // unused indices never reach the map.
    const std::string& name = names[i];
    entries.U8(uint8_t(name.size()));
    entries.Text(name);
  }
  // The header is written after the entries have been collected, because it holds their count,
  // which is known only then.
  byteWriter w;
  w.Text("MAT");
  w.U8(1);
  w.U8(0);
  w.I32(image->width);
  w.I32(image->height);
  w.U8(uint8_t(count));
  w.Bytes(entries.Data());
  size_t runs = 0;
  // The pixels form one flat list, so a run goes on past the end of a row. A run's length must fit
  // in 16 bits: 70000 equal cells become a run of 65535 and one of 4465. Each run holds at least
  // one cell, so the loop always moves forward.
  for (size_t at = 0; at < indices.size();) {
    uint8_t entry = entryOf[indices[at]];
    size_t length = 1;
    while (at + length < indices.size() && length < 65535 && entryOf[indices[at + length]] == entry) ++length;
    w.U16(uint16_t(length));
    w.U8(entry);
    at += length;
    ++runs;
  }
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(w.Data().data()), std::streamsize(w.Size()));
  if (!file) return HlcFail("mat", "cannot write " + out);
  std::printf("%s: %dx%d, %d entries, %zu runs\n", out.c_str(), image->width, image->height, count, runs);
  return 0;
}

int Info(const std::string& path) {
  if (!fs::is_regular_file(path)) return HlcFail("mat", "no such file: " + path);
  fs::path absolute = fs::absolute(path);
  HlcEngineStart(absolute.parent_path().string(), {}, kModulesFiles);
  matRaw raw = MatOpenRaw(absolute.filename().string());
  HlcEngineStop();
  // An empty entry list is the sign of a failed read, so a map without entries is reported the
  // same way.
  if (raw.entries.empty()) return HlcFail("mat", "not a readable region map: " + path);
  std::printf("size: %dx%d\n", raw.width, raw.height);
  std::printf("entries: %zu\n", raw.entries.size());
  for (size_t i = 0; i < raw.entries.size(); ++i)
    std::printf("  entry %zu: colour 0x%08X name \"%s\"\n", i, raw.entries[i].colour, raw.entries[i].name.c_str());
  std::printf("runs: %zu\n", raw.runs.size());
  return 0;
}

// Filled by the command line parser before the work runs. Both subcommands share it: for info,
// image holds the path of the map.
struct matArgs {
  std::string image;
  std::string out;
  std::string names;
};
matArgs gArgs;

void DefineMat(CLI::App& mat) {
  CLI::App* build = HlcSubcommand(mat, "build", "build a region map from an indexed picture",
                                  "IMAGE is an 8-bit indexed BMP or PCX; every palette colour it uses becomes an\n"
                                  "entry (in palette order); FILE names entries by palette index, one\n"
                                  "\"<index> <name>\" per line.");
  HlcArgument(build, "IMAGE", gArgs.image, "the indexed picture");
  HlcArgument(build, "OUT.mat", gArgs.out, "the region map to write");
  build->add_option("--names", gArgs.names, "the names of the entries")->type_name("FILE");
  // The work captures nothing and reads gArgs when it is called, after parsing; at this point the
  // fields are still empty.
  HlcWork(build, [] { return Build(gArgs.image, gArgs.out, gArgs.names); });
  CLI::App* info = HlcSubcommand(mat, "info", "describe a region map",
                                 "Prints the map's size, its entries (index, colour, name) and its run count.");
  HlcArgument(info, "MAT", gArgs.image, "the region map");
  HlcWork(info, [] { return Info(gArgs.image); });
}

// Constructing this object during static initialisation enters the command in the table that main
// reads.
const hlcRegistration kMat{{"mat", "build region maps from indexed pictures, inspect them", DefineMat}};

}  // namespace
