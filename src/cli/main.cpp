#include "cli/RunCli.h"

#include <iostream>

int main(int argc, char *argv[])
{
    return quorvel::runCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
