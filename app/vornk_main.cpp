// The game's entry point. The command line is not read.
#include "engine/C_Startup.h"

int main()
{
    return WinMain();
}
