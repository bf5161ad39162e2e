#include "agentFit.h"

#include <algorithm>
#include <cmath>

#include "game/GameAgents.h"
#include "game/GameRoom.h"
#include "game/GameWalk.h"
#include "image/rynImage.h"
#include "script/rynScriptCode.h"
#include "vmcCode.h"

namespace {

constexpr int32_t kPictureWidth = 1280, kPictureHeight = 800;

// Sums of sheet points, which a file may give anywhere in 32 bits, are
// taken in 64 bits.
struct extent {
  int64_t low = 0, high = 0;
  bool empty = true;
  void Add(int64_t a, int64_t b) {
    low = empty ? a : std::min(low, a);
    high = empty ? b : std::max(high, b);
    empty = false;
  }
};

struct sizedFrame {
  agentFrame frame;
  int32_t width = 0, height = 0;
};

// A sheet's frames with their pictures' sizes (frames whose picture does
// not load are left out).
std::vector<sizedFrame> SheetFrames(const std::string& sheet) {
  cycle frames;
  std::vector<sizedFrame> out;
  if (!AnimationOpen(sheet, frames)) return out;
  for (const agentFrame& f : frames) {
    imageLink image;
    ImageLoad(f.file, image);
    if (!image || image->width <= 0 || image->height <= 0) continue;
    out.push_back({f, image->width, image->height});
  }
  return out;
}

// A box edge at a scale, held to a range where sums with picture
// coordinates cannot overflow (a room may give any percentages).
int64_t Scaled(int32_t v, double scale) {
  const double scaled = v * scale;
  if (!(scaled == scaled)) return 0;
  return std::llround(std::clamp(scaled, -1e12, 1e12));
}

}  // namespace

agentBox AgentFitBox(const std::vector<std::string>& sheets) {
  extent x, y;          // body frames around the feet
  extent neckX, neckY;  // body frames' head points around the feet
  extent headX, headY;  // head frames around their own head point
  for (const std::string& sheet : sheets) {
    const std::vector<sizedFrame> frames = SheetFrames(sheet);
    if (frames.empty()) continue;
    const int64_t ox = frames[0].frame.anchorX, oy = frames[0].frame.anchorY;
    const bool head = ox == 0 && oy == 0;
    for (const sizedFrame& f : frames) {
      if (head) {
        const int64_t hx = f.frame.headX, hy = f.frame.headY;
        headX.Add(-hx, f.width - hx);
        headY.Add(-hy, f.height - hy);
        continue;
      }
      x.Add(-ox, f.width - ox);
      y.Add(-oy, f.height - oy);
      if (f.frame.hasHead) {
        neckX.Add(f.frame.headX - ox, f.frame.headX - ox);
        neckY.Add(f.frame.headY - oy, f.frame.headY - oy);
      }
    }
  }
  if (!neckX.empty && !headX.empty) {
    x.Add(neckX.low + headX.low, neckX.high + headX.high);
    y.Add(neckY.low + headY.low, neckY.high + headY.high);
  }
  agentBox box;
  if (x.empty) return box;
  auto held = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  box = {held(x.low), held(y.low), held(x.high), held(y.high), false};
  return box;
}

std::optional<std::array<int32_t, 4>> AgentFitRoomScale(const scriptFileData& data) {
  std::vector<int32_t> types;
  for (const scriptFileObject& o : data.objects) types.push_back(o.type);
  std::vector<int32_t> pushed;  // integers pushed since the last other instruction
  for (size_t at = 0; at < data.code.size();) {
    size_t length = 0;
    std::optional<vmcInstruction> in = VmcDecode(data.code, at, data.version, types, length);
    if (!in || length == 0) break;
    at += length;
    if (in->op == kOpPush && in->operands.size() == 1 && in->operands[0].kind == vmcOperand::kValue &&
        !in->operands[0].isVariable && in->operands[0].literal.type == kParamInteger) {
      pushed.push_back(in->operands[0].literal.integer);
      continue;
    }
    // Arguments are pushed last first: the routine's first parameter is
    // the last value pushed.
    if (in->op == kOpCallApp && !in->operands.empty() && in->operands[0].number < data.appRoutineNames.size() &&
        data.appRoutineNames[in->operands[0].number] == "AppRoomSetScale" && pushed.size() >= 4) {
      const size_t n = pushed.size();
      return std::array<int32_t, 4>{pushed[n - 1], pushed[n - 2], pushed[n - 3], pushed[n - 4]};
    }
    pushed.clear();
  }
  return std::nullopt;
}

std::vector<std::string> AgentFitFloor(const std::string& agent, const agentBox& box) {
  std::vector<std::string> lines;
  if (box.empty) return lines;
  struct side {
    const char* name;
    int64_t by = 0;
    int32_t x = 0, y = 0;
    double scale = 1;
  } sides[] = {{"left"}, {"top"}, {"right"}, {"bottom"}};
  const matData& map = RoomFloor().map;
  for (int32_t py = 0; py < map.height; ++py) {
    const double s = AgentRoomScale(py);
    for (int32_t px = 0; px < map.width; ++px) {
      if (!FloorAt(px, py)) continue;
      // How far the box passes each side of the picture (0 or less: inside).
      const int64_t by[] = {-(px + Scaled(box.left, s)), -(py + Scaled(box.top, s)),
                            px + Scaled(box.right, s) - kPictureWidth, py + Scaled(box.bottom, s) - kPictureHeight};
      for (size_t k = 0; k < 4; ++k)
        if (by[k] > sides[k].by) sides[k] = {sides[k].name, by[k], px, py, s};
    }
  }
  for (const side& e : sides) {
    if (e.by <= 0) continue;
    lines.push_back(agent + " standing on the floor at (" + std::to_string(e.x) + ", " + std::to_string(e.y) +
                    ") sticks out of the picture's " + e.name + " side by " + std::to_string(e.by) + " pixels (scale " +
                    std::to_string(Scaled(100, e.scale)) + " %)");
  }
  return lines;
}
