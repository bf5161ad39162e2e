// hlc vpa: packs a folder into an archive, lists an archive's entries and
// extracts them again.
//
// Entries are named by their path relative to the packed folder with
// backslash separators, as the game's own archives name them, and sorted
// by name; the data follows the directory in the same order.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "hlcCommand.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) { return HlcFail("vpa", message); }

// Copies in pieces of at most 1 MiB, so large files do not have to fit in memory. Returns false
// when the input ends before count bytes or a write fails; a count of 0 succeeds without reading.
bool CopyBytes(std::istream& in, std::ostream& out, uint64_t count) {
  std::vector<char> buffer(1 << 20);
  while (count > 0) {
    // The minimum is taken in 64 bits, before narrowing to size_t.
    size_t n = size_t(std::min<uint64_t>(count, buffer.size()));
    if (!in.read(buffer.data(), std::streamsize(n))) return false;
    if (!out.write(buffer.data(), std::streamsize(n))) return false;
    count -= n;
  }
  return true;
}

// Collects names and sizes first, because the directory comes before the data and must already
// hold every offset.
int Pack(const std::string& folder, const std::string& output) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Fail("\"" + folder + "\" is not a folder");
  struct packed {
    std::string name;
    fs::path path;
    uint64_t size;
  };
  std::vector<packed> files;
  fs::path outputPath = fs::absolute(output, ec);
  // The error_code forms keep the walk from throwing. An error ends the loop and is reported after
  // it.
  for (fs::recursive_directory_iterator at(folder, ec), end; !ec && at != end; at.increment(ec)) {
    std::error_code fileEc;
    // Only regular files get an entry, so empty folders leave no trace in the archive.
    if (!at->is_regular_file(fileEc)) continue;
    if (fs::equivalent(at->path(), outputPath, fileEc)) continue;  // packing into the packed folder
    // generic_string gives forward slashes on every platform, so one replacement is enough:
    // sub/a.txt becomes sub\a.txt.
    std::string name = at->path().lexically_relative(folder).generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    uint64_t size = at->file_size(fileEc);
    if (fileEc) return Fail("cannot read \"" + at->path().string() + "\"");
    files.push_back({name, at->path(), size});
  }
  if (ec) return Fail("cannot read \"" + folder + "\": " + ec.message());
  // The folder walk has no fixed order; sorting makes the layout repeatable. The comparison is by
  // bytes, so "B" comes before "a".
  std::sort(files.begin(), files.end(), [](const packed& a, const packed& b) { return a.name < b.name; });

  // The header takes 5 bytes of text, 2 for a number and 4 for the entry count. Each entry adds 1
  // + 4 + 4 + 2 = 11 bytes plus its name, so with a single file "a.txt" the data starts at 11 + 11
  // + 5 = 27. This sum must follow any change to the writes below.
  uint64_t offset = 11;
  for (const packed& f : files) {
    if (f.name.size() > 0xFFFF) return Fail("name too long: \"" + f.name + "\"");
    offset += 11 + f.name.size();
  }
  byteWriter directory;
  directory.Text("VOLPA");
  directory.U16(1);
  directory.I32(int32_t(files.size()));
  for (const packed& f : files) {
    // Tested before the casts below, so both offset and size fit in 32 bits.
    if (offset + f.size > uint64_t(INT32_MAX)) return Fail("the archive would pass 2 GiB; offsets are 32-bit");
    directory.U8(10);
    directory.I32(int32_t(offset));
    directory.I32(int32_t(f.size));
    directory.U16(uint16_t(f.name.size()));
    directory.Text(f.name);
    offset += f.size;
  }

  // Opening empties an existing file, so it waits until all checks on names and sizes have passed.
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!out) return Fail("cannot create \"" + output + "\"");
  out.write(reinterpret_cast<const char*>(directory.Data().data()), std::streamsize(directory.Size()));
  for (const packed& f : files) {
    std::ifstream in(f.path, std::ios::binary);
    // Copies exactly the size recorded in the directory. A file that has shrunk since then fails
    // here, and one that has grown is cut off, so later offsets stay right.
    if (!in || !CopyBytes(in, out, f.size)) return Fail("cannot read \"" + f.path.string() + "\"");
  }
  // Closing writes out what is still buffered, so the stream is tested only afterwards.
  out.close();
  if (!out) return Fail("cannot write \"" + output + "\"");
  return 0;
}

void ReportDamage(const std::string& archive, const archiveDirectory& dir) {
  std::fprintf(stderr, "hlc vpa: \"%s\": reading stopped at byte %lld after %zu entries: %s\n", archive.c_str(),
               static_cast<long long>(dir.stoppedAt), dir.entries.size(), dir.problem.c_str());
}

int List(const std::string& archive) {
  archiveDirectory dir = DataFileReadArchiveDirectory(archive);
  for (const archiveEntry& e : dir.entries) std::printf("%d %d %s\n", e.offset, e.size, e.name.c_str());
  // Pushes the list out before any damage report goes to stderr, so the two appear in order.
  std::fflush(stdout);
  if (dir.complete) return 0;
  ReportDamage(archive, dir);
  return 1;
}

// The relative path an entry is written to, or empty when its name would
// leave the target folder (absolute, a drive letter, a ".." component).
fs::path SafeRelativePath(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return {};
  if (name.size() >= 2 && name[1] == ':') return {};
  fs::path path;
  std::string part;
  // Runs one step past the end, so the last component is handled by the same code as those before
  // a separator.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '\\' && name[i] != '/') {
      part += name[i];
      continue;
    }
    // Compares whole components: a..b is accepted, while a\..\b is refused even though it would
    // stay inside.
    if (part == "..") return {};
    if (!part.empty() && part != ".") path /= part;
    part.clear();
  }
  return path;
}

// One bad entry does not stop the others: it is reported and skipped, and status remembers the
// failure for the exit code. A damaged archive also gives 1, even if every entry that could be
// read is written.
int Extract(const std::string& archive, const std::string& folder) {
  archiveDirectory dir = DataFileReadArchiveDirectory(archive);
  if (dir.entries.empty() && !dir.complete) {
    ReportDamage(archive, dir);
    return 1;
  }
  std::ifstream in(archive, std::ios::binary);
  std::error_code ec;
  uint64_t archiveSize = fs::file_size(archive, ec);
  int status = dir.complete ? 0 : 1;
  if (!dir.complete) ReportDamage(archive, dir);
  for (const archiveEntry& e : dir.entries) {
    fs::path relative = SafeRelativePath(e.name);
    if (relative.empty()) {
      std::fprintf(stderr, "hlc vpa: refused entry \"%s\": its name would leave \"%s\"\n", e.name.c_str(),
                   folder.c_str());
      status = 1;
      continue;
    }
    // Negative values are ruled out before the casts, and adding in 64 bits cannot overflow.
    // Offset 90 with size 20 in an archive of 100 bytes gives 110 and is rejected.
    if (e.offset < 0 || e.size < 0 || uint64_t(e.offset) + uint64_t(e.size) > archiveSize) {
      std::fprintf(stderr, "hlc vpa: entry \"%s\": its data lies outside the archive\n", e.name.c_str());
      status = 1;
      continue;
    }
    fs::path target = fs::path(folder) / relative;
    // The result is not tested here; if the folder is missing, opening the file fails and is
    // reported below.
    fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    // A failed read for an earlier entry leaves the shared input stream in a failed state, in
    // which seekg would not move it.
    in.clear();
    in.seekg(e.offset);
    // The flush brings out write errors that would otherwise stay hidden in the buffer until the
    // file closes.
    if (!out || !CopyBytes(in, out, uint64_t(e.size)) || !out.flush()) {
      std::fprintf(stderr, "hlc vpa: cannot write \"%s\"\n", target.string().c_str());
      status = 1;
    }
  }
  return status;
}

struct vpaArgs {
  std::string folder;
  std::string archive;
};
// Shared by the three subcommands and read when their work runs. The archive is the output for
// pack and the input for list and extract.
vpaArgs gArgs;

void DefineVpa(CLI::App& vpa) {
  CLI::App* pack = HlcSubcommand(vpa, "pack", "pack a folder into an archive",
                                 "Every file under DIR becomes an entry named by its path relative to DIR, with\n"
                                 "\"\\\" separators.");
  HlcArgument(pack, "DIR", gArgs.folder, "the folder to pack");
  HlcArgument(pack, "OUT.vpa", gArgs.archive, "the archive to write");
  HlcWork(pack, [] { return Pack(gArgs.folder, gArgs.archive); });
  CLI::App* list = HlcSubcommand(vpa, "list", "one line per entry: offset, size and name");
  HlcArgument(list, "IN.vpa", gArgs.archive, "the archive to list");
  HlcWork(list, [] { return List(gArgs.archive); });
  CLI::App* extract =
      HlcSubcommand(vpa, "extract", "write every entry under DIR", "Names that would leave DIR are refused.");
  HlcArgument(extract, "IN.vpa", gArgs.archive, "the archive to read");
  HlcArgument(extract, "DIR", gArgs.folder, "the folder to write the entries under");
  HlcWork(extract, [] { return Extract(gArgs.archive, gArgs.folder); });
}

// Hands over DefineVpa during static initialisation; nothing else here calls it.
const hlcRegistration kReg{{"vpa", "pack, list and extract archives (.vpa)", DefineVpa}};

}  // namespace
