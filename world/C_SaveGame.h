// The saved-game stream: header, CRC-32 and a body that every saved class writes in turn.
#pragma once

#include "engine/C_File.h"
#include "engine/C_Str.h"

#include <cstdint>
#include <cstring>

class CSaveGame : public CFile
{
  public:
    static constexpr int HeaderSize = 24;
    static constexpr uint32_t Version = 0x01000100;
    static constexpr int InitialBuffer = 7000000;
    static constexpr int GrowStep = 256000;

    static const char* const StatusSuccessful;
    static const char* const StatusInvalidSaveGame;
    static const char* const StatusInvalidVersion;
    static const char* const StatusReadError;
    static const char* const StatusCrcError;
    static const char* const StatusWriteError;

    CSaveGame() = default;
    ~CSaveGame() override;

    // Save mode: the file is written under a temporary name at Close and then renamed into place.
    bool OpenForSave(const char* path);
    // Load mode: checks magic, version, body and CRC in that order; false with the status set.
    bool OpenForLoad(const char* path);
    void Write(const void* data, int count)
    {
        // Most writes fit the buffer: copied here, the rest grows it or refuses.
        if (mode == 0 && count > 0 && body && count <= size - position)
        {
            std::memcpy(body + position, data, static_cast<size_t>(count));
            position += count;
        }
        else
            WriteSlow(data, count);
    }
    // A read past the body is zero-filled and fails the load.
    void Read(void* data, int count)
    {
        if (mode == 1 && count > 0 && body && count <= size - position)
        {
            std::memcpy(data, body + position, static_cast<size_t>(count));
            position += count;
        }
        else
            ReadSlow(data, count);
    }
    void Close();

    // Fails the stream with a status (the first failure's status is kept).
    void Fail(const char* text);

    void WriteUInt8(uint8_t value) { Write(&value, 1); }
    void WriteInt16(int16_t value)
    {
        const unsigned char b[2] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(static_cast<uint16_t>(value) >> 8)};
        Write(b, 2);
    }
    void WriteUInt32(uint32_t value)
    {
        const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        Write(b, 4);
    }
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        WriteUInt32(bits);
    }
    uint8_t ReadUInt8()
    {
        uint8_t v = 0;
        Read(&v, 1);
        return v;
    }
    int16_t ReadInt16()
    {
        unsigned char b[2];
        Read(b, 2);
        return static_cast<int16_t>(b[0] | (b[1] << 8));
    }
    uint32_t ReadUInt32()
    {
        unsigned char b[4];
        Read(b, 4);
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
    }
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    float ReadFloat()
    {
        const uint32_t bits = ReadUInt32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }

    int mode = 0; // 0 saving, 1 loading
    unsigned char* body = nullptr;
    int size = 0;     // buffer size when saving, body size when loading
    int position = 0; // next byte of the body
    bool error = false;
    const char* status = StatusSuccessful;
    CStr path;

  protected:
    // Writes to the open file; tests replace it to inject short writes.
    virtual int WriteToDisk(const void* data, int count);

  private:
    void WriteSlow(const void* data, int count);
    void ReadSlow(void* data, int count);
    // Closes and forgets what was open and starts over in the mode.
    void Begin(const char* fileName, int newMode);
    void FreeBody();
    bool WriteOut(const char* tempPath);
};
