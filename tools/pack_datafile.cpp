// Packs a folder into a data file: pack_datafile <folder> <data file>
#include "engine/C_DataFileWriter.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <folder> <data file>\n", argv[0]);
        return 2;
    }
    CDataFileWriter writer;
    if (!writer.AddFolder(argv[1]) || !writer.Write(argv[2]))
    {
        std::fprintf(stderr, "pack_datafile: %s\n", writer.error.c_str());
        return 1;
    }
    return 0;
}
