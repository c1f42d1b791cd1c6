// The order in which the tool called the faked system and service functions, across all fakes.
#pragma once

#include <string>
#include <vector>

namespace fake {

// Each faked function appends its own name when it is called; reset() of the fakes empties it.
inline std::vector<std::string> call_order;

}  // namespace fake
