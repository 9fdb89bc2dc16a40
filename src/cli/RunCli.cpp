#include "cli/RunCli.h"

#include <ostream>

namespace quorvel {

int runCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    (void)args;
    (void)out;
    err << "quorvel-cli: not built yet\n";
    return 2;
}

} // namespace quorvel
