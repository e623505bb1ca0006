// A growable memory file: written and read like a file, saved to and loaded from disk whole.
#pragma once

class CFile;

class CMemoryBlock
{
  public:
    static constexpr int DefaultStep = 65536;

    CMemoryBlock() = default;
    ~CMemoryBlock() { Free(); }
    CMemoryBlock(const CMemoryBlock&) = delete;
    CMemoryBlock& operator=(const CMemoryBlock&) = delete;

    // Frees any data and allocates one step (a step <= 0 means DefaultStep).
    void Create(int growStep);
    void Free();

    void Write(const void* buffer, int count);
    // Copies up to the size; bytes past it read as 0 and set the error flag. Returns the bytes copied.
    int Read(void* buffer, int count);
    void Skip(int count) { position += count; }
    void Seek(int newPosition) { position = newPosition; }

    bool SaveToFile(const char* path);
    bool LoadFromFile(const char* path);
    bool WriteToFile(CFile& file);
    bool ReadFromFile(CFile& file);
    // Not supported: writes an assertion report.
    void Close();

    unsigned char* data = nullptr;
    int size = 0;
    int capacity = 0;
    int step = 0;
    int position = 0;
    bool error = false; // a read past the size, a refused write or a failed file read
};

// The shared buffer of save games and map files.
extern CMemoryBlock TheMemoryBlock;
