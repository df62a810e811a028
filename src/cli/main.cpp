// Entry point of the command-line tool.
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
    return cli::Main(std::vector<std::string>(argv + 1, argv + argc));
}
