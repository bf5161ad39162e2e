// Starting and stopping the whole engine in a test program, as the program
// does: the platform layer, then every module in the start order.
#pragma once

#include <string>
#include <vector>

namespace test {

// Starts all modules with "-game <folder> -userdatainapp" plus the switches.
void StartEngine(const std::string& gameFolder, const std::vector<std::string>& switches = {});
void StopEngine();

}  // namespace test
