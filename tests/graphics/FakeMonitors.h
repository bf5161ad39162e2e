// Made-up monitors for the tests: each with its bounds and the modes it
// reports in order, and the answers it gives to mode changes.
#pragma once

#include <memory>
#include <vector>

#include "platform/Platform.h"

namespace test {

struct fakeMonitor {
  platformMonitor bounds;
  std::vector<platformMode> modes;
};

class fakeMonitorSource : public platformMonitorSource {
 public:
  explicit fakeMonitorSource(std::vector<fakeMonitor> monitors) : monitors_(std::move(monitors)) {}
  int32_t MonitorCount() override { return int32_t(monitors_.size()); }
  platformMonitor Monitor(int32_t index) override { return monitors_[size_t(index)].bounds; }
  std::optional<platformMode> Mode(int32_t monitor, int32_t number) override {
    const auto& modes = monitors_[size_t(monitor)].modes;
    if (number < 0 || size_t(number) >= modes.size()) return std::nullopt;
    return modes[size_t(number)];
  }
  platformModeChange Change(int32_t, int32_t) override { return *changeResult; }
  platformModeChange Restore() override { return *restoreResult; }

  // Shared with the test, which keeps them after the platform took the source.
  std::shared_ptr<platformModeChange> changeResult =
      std::make_shared<platformModeChange>(platformModeChange::Successful);
  std::shared_ptr<platformModeChange> restoreResult =
      std::make_shared<platformModeChange>(platformModeChange::Successful);

 private:
  std::vector<fakeMonitor> monitors_;
};

// One monitor of the given size at (0, 0), primary, offering the given modes.
inline fakeMonitor Monitor(int32_t width, int32_t height, std::vector<platformMode> modes) {
  return {{0, 0, width, height, true}, std::move(modes)};
}

}  // namespace test
