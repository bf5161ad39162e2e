// The toolkit's screen and input diagnostics, run as a player would under
// Xvfb with a 1920 x 1080 screen.
#include <gtest/gtest.h>

#include <sstream>

#include "support/TestSupport.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether the lines hold the wanted ones in this order (others may be between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const std::string& w : wanted) {
    at = std::find(at, lines.end(), w);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

TEST(Diagnostics, DisplaysListsTheMonitorAndItsModes) {
  test::runResult r = test::Run({test::HlcPath(), "displays"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "monitor 0: 1920x1080 at 0,0 primary");
  EXPECT_TRUE(InOrder(lines, {"  mode 0: 640x480 32-bit color", "  mode 1: 800x600 32-bit color"})) << r.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  mode 4: 1280x800 32-bit color"), lines.end()) << r.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  mode 10: 1920x1080 32-bit color"), 1) << r.out;
  EXPECT_EQ(lines.size(), 12u) << "sizes that do not fit the screen are not offered";
}

TEST(Diagnostics, InputPrintsTheEventsOfAKeyAndAClick) {
  // One shell runs the diagnostic and plays the player: it waits for the
  // window to take its 640 x 480, then types and clicks in it.
  const std::string script =
      "'" + test::HlcPath() +
      "' input --seconds 5 &\n"
      "w=$(timeout 10 xdotool search --sync --onlyvisible --name 'Harbor Lane Casebook' | head -n 1)\n"
      "[ -n \"$w\" ] || { echo 'no window appeared' >&2; wait; exit 0; }\n"
      "for i in $(seq 50); do xdotool getwindowgeometry $w | grep -q 640x480 && break; sleep 0.1; done\n"
      "sleep 0.3\n"
      "xdotool mousemove --window $w 100 100 windowfocus --sync $w key a click 1 >&2\n"
      "wait\n";
  test::runResult input = test::Run({"/bin/bash", "-c", script}, 30);
  EXPECT_EQ(input.status, 0) << input.err;
  auto lines = Lines(input.out);
  EXPECT_TRUE(InOrder(lines, {"11 A 100", "11 A 0"})) << input.out;
  EXPECT_TRUE(InOrder(lines, {"114 Mouse Left Button 100", "action Select Item 100", "114 Mouse Left Button 0",
                              "action Select Item 0"}))
      << input.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "11 A 100"), 1);
}

TEST(Diagnostics, InputRefusesUnknownArguments) {
  test::runResult r = test::Run({test::HlcPath(), "input", "--seconds", "x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("hlc input:"), std::string::npos);
}

}  // namespace
