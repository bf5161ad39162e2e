// What the input tests read back: a queue's events as (id, value) pairs and
// an action's bound codes.
#pragma once

#include <utility>
#include <vector>

#include "input/rynInput.h"

namespace inputtest {

using event = std::pair<int32_t, int32_t>;  // (id, value)

inline std::vector<event> Events(const inputBuffer& buffer) {
  std::vector<event> events;
  for (const inputEvent& e : buffer) events.push_back({e.id, e.value});
  return events;
}

inline std::vector<inputCode> Bindings(int32_t action) {
  std::vector<inputCode> codes;
  for (int32_t i = 0; InputActionGetBinding(action, i) != 0; ++i) codes.push_back(InputActionGetBinding(action, i));
  return codes;
}

}  // namespace inputtest
