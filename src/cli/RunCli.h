#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quorvel {

// Runs quorvel-cli with args (without the program name); returns the exit status.
int runCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace quorvel
