#pragma once

#include <string>

namespace corvane::host {

// corvane approve, reject, take-back (`command`): one approval step on a document of a
// subsystem.
int Decide(int argc, char** argv, const std::string& command);

}  // namespace corvane::host
