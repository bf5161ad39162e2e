// Path finding speed: PathFind over a 1280 x 800 walk area map with wall
// blocks and a 200-node two-way tree (a 20 x 10 grid of waypoints linked to
// their neighbours that see each other, so the tree has many cycles),
// between 1000 random floor points. Each call is timed on its own; the
// counters give the median and the worst call (the worst must stay below
// one 16 ms frame) and how many calls went through the tree. NearestFloor
// is timed from the corner farthest from the only floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <vector>

#include "game/GameAgents.h"
#include "game/GameRoom.h"
#include "game/GameWalk.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 800, kFloor = 1, kWall = 2;

struct wallBlock {
  int32_t x0, y0, x1, y1;
};

void MakeRoom() {
  RoomReset();
  floorData& f = RoomFloor();
  f.floorValue = kFloor;
  f.wallValue = kWall;
  f.map.width = kWidth;
  f.map.height = kHeight;
  f.map.entries = {{"floor", uint32_t(kFloor)}, {"wall", uint32_t(kWall)}};
  f.map.cells.assign(size_t(kWidth) * kHeight, 0);
  const wallBlock walls[] = {{150, 100, 250, 700}, {400, 0, 460, 350},   {400, 450, 460, 800}, {600, 200, 800, 260},
                             {600, 540, 800, 600}, {680, 260, 720, 540}, {950, 80, 1010, 500}, {1050, 600, 1250, 660}};
  for (const wallBlock& w : walls)
    for (int32_t y = w.y0; y < std::min(w.y1, kHeight); ++y)
      for (int32_t x = w.x0; x < std::min(w.x1, kWidth); ++x) f.map.cells[size_t(y) * kWidth + size_t(x)] = 1;
  // Waypoints on a 20 x 10 grid, nudged off walls, linked both ways to the
  // neighbours (across and diagonally) they can see.
  std::vector<walkNode> nodes;
  for (int32_t gy = 0; gy < 10; ++gy)
    for (int32_t gx = 0; gx < 20; ++gx) {
      int32_t x = 32 + gx * 64, y = 40 + gy * 80;
      while (!FloorAt(x, y) && x < kWidth - 1) x += 7;
      nodes.push_back({x, y, {}, false});
    }
  f.nodes = nodes;
  for (int32_t i = 0; i < 200; ++i)
    for (int32_t j = 0; j < 200; ++j) {
      const int32_t dx = std::abs(i % 20 - j % 20), dy = std::abs(i / 20 - j / 20);
      if (i == j || dx > 1 || dy > 1) continue;
      if (LineClear({nodes[size_t(i)].x, nodes[size_t(i)].y}, {nodes[size_t(j)].x, nodes[size_t(j)].y}))
        f.nodes[size_t(i)].links.push_back(j);
    }
}

// This thread's processor time in microseconds: calls are compared without
// the time other programs on the machine take from them.
double CpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

std::vector<agentPoint> FloorPoints(int n) {
  std::mt19937 random(42);
  std::vector<agentPoint> out;
  while (int(out.size()) < n) {
    agentPoint p{int32_t(random() % kWidth), int32_t(random() % kHeight)};
    if (FloorAt(p.x, p.y)) out.push_back(p);
  }
  return out;
}

void BM_PathFind(benchmark::State& state) {
  MakeRoom();
  const std::vector<agentPoint> points = FloorPoints(1001);
  std::vector<double> times, cpu;
  int64_t throughTree = 0, noWay = 0;
  for (auto _ : state) {
    times.clear();
    cpu.clear();
    throughTree = noWay = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = CpuMicros();
      std::vector<agentPoint> way = PathFindPoints(points[i], points[i + 1]);
      cpu.push_back(CpuMicros() - cpuStart);
      const auto end = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(way.data());
      times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      throughTree += way.size() > 2;
      noWay += way.empty();
    }
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  state.counters["median_us"] = times[times.size() / 2];
  state.counters["worst_us"] = times.back();
  state.counters["cpu_median_us"] = cpu[cpu.size() / 2];
  state.counters["cpu_worst_us"] = cpu.back();
  state.counters["through_tree"] = double(throughTree);
  state.counters["no_way"] = double(noWay);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(times.size()));
}
BENCHMARK(BM_PathFind)->Unit(benchmark::kMillisecond)->Iterations(3);

// A hostile tree: 400 nodes, every one linked to every other, between the
// same points; the depth-first search runs out of its budget and the
// shortest-path searches answer.
void BM_PathFindDenseTree(benchmark::State& state) {
  MakeRoom();
  const std::vector<agentPoint> places = FloorPoints(400);
  floorData& f = RoomFloor();
  f.nodes.clear();
  for (agentPoint p : places) f.nodes.push_back({p.x, p.y, {}, false});
  for (int32_t i = 0; i < 400; ++i)
    for (int32_t j = 0; j < 400; ++j)
      if (i != j) f.nodes[size_t(i)].links.push_back(j);
  const std::vector<agentPoint> points = FloorPoints(41);
  double worst = 0;
  for (auto _ : state)
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const double start = CpuMicros();
      benchmark::DoNotOptimize(PathFindPoints(points[i], points[i + 1]).data());
      worst = std::max(worst, CpuMicros() - start);
    }
  state.counters["cpu_worst_us"] = worst;
}
BENCHMARK(BM_PathFindDenseTree)->Unit(benchmark::kMillisecond)->Iterations(1);

// The only floor is the top-left 10 x 10 corner; the search starts at the
// bottom-right corner and visits nearly every pixel of the map.
void BM_NearestFloorFar(benchmark::State& state) {
  MakeRoom();
  floorData& f = RoomFloor();
  std::fill(f.map.cells.begin(), f.map.cells.end(), uint8_t(1));
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) f.map.cells[size_t(y) * kWidth + size_t(x)] = 0;
  for (auto _ : state) benchmark::DoNotOptimize(NearestFloor({kWidth - 1, kHeight - 1}));
}
BENCHMARK(BM_NearestFloorFar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
