// The installer `setup`.
#include "installer/Setup.h"

#include <string>
#include <vector>

// All argc arguments, argv[0] included, are copied into strings.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    return setup::InstallerWinMain(args);
}
