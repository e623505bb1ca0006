/*
 * Buffers a saved game in memory in both directions. Saving collects every write in a growing body
 * buffer. Close then writes a 24-byte header (magic, version and CRC-32 of the body,
 * little-endian) and the body to a temporary file, syncs it and renames it over the target.
 * Loading reads and checks the whole file when it opens, and every Read after that copies from the
 * buffer. Each failure goes through Fail, which keeps the first status, and a failed save leaves
 * the existing file in place.
 */
#include "world/C_SaveGame.h"

#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "platform/P_File.h"
#include "world/GlobalFunc_Files.h"

#include <cstring>
#include <new>

const char* const CSaveGame::StatusSuccessful = "Successful";
const char* const CSaveGame::StatusInvalidSaveGame = "Invalid save game";
const char* const CSaveGame::StatusInvalidVersion = "Invalid file version";
const char* const CSaveGame::StatusReadError = "Error reading file";
const char* const CSaveGame::StatusCrcError = "CRC error";
const char* const CSaveGame::StatusWriteError = "Error writing file";

namespace
{
// Sixteen bytes at the start of the header, compared with memcmp, so no terminator is stored or
// checked.
const char Magic[16] = {'V', 'O', 'R', 'N', 'K', 'S', 'A', 'V', 'E', 'G', 'A', 'M', 'E', ' ', ' ', ' '};
} // namespace

CSaveGame::~CSaveGame() { FreeBody(); }

void CSaveGame::FreeBody()
{
    delete[] body;
    body = nullptr;
    size = 0;
    position = 0;
}

void CSaveGame::Fail(const char* text)
{
    // Only the first failure sets status; later failures just keep error set.
    if (!error)
        status = text;
    error = true;
}

int CSaveGame::WriteToDisk(const void* data, int count) { return CFile::Write(data, count); }

void CSaveGame::Begin(const char* fileName, int newMode)
{
    // Drops any open file and buffer, so one object can be reopened for another save or load.
    CFile::Close();
    FreeBody();
    path = fileName ? fileName : "";
    status = StatusSuccessful;
    error = false;
    mode = newMode;
}

bool CSaveGame::OpenForSave(const char* fileName)
{
    Begin(fileName, 0);
    // Starts with 7,000,000 bytes; WriteSlow grows the buffer beyond that.
    body = new unsigned char[InitialBuffer];
    size = InitialBuffer;
    position = 0;
    return true;
}

bool CSaveGame::OpenForLoad(const char* fileName)
{
    Begin(fileName, 1);

    if (!fileName || !OpenLoose(fileName))
    {
        Fail(StatusReadError);
        return false;
    }
    int fileSize = GetSize();
    unsigned char header[HeaderSize];
    // A file shorter than the 24-byte header is a read error before the magic is looked at.
    if (fileSize < HeaderSize || CFile::Read(header, HeaderSize) != HeaderSize)
    {
        Fail(StatusReadError);
        return false;
    }
    if (std::memcmp(header, Magic, sizeof(Magic)) != 0)
    {
        Fail(StatusInvalidSaveGame);
        return false;
    }
    if (GetU32LE(header + 16) != Version)
    {
        Fail(StatusInvalidVersion);
        return false;
    }
    uint32_t storedCrc = GetU32LE(header + 20);
    int bodySize = fileSize - HeaderSize;
    // The extra byte keeps body non-null when the file is only a header, so a zero-length body
    // loads. A failed nothrow allocation becomes a read error instead of an exception.
    body = new (std::nothrow) unsigned char[static_cast<size_t>(bodySize) + 1];
    size = body ? bodySize : 0;
    position = 0;
    if (!body || (bodySize > 0 && CFile::Read(body, bodySize) != bodySize))
    {
        Fail(StatusReadError);
        return false;
    }
    // The CRC covers the body only, the same bytes WriteOut hashes.
    if (FileCrc32(body, bodySize) != storedCrc)
    {
        Fail(StatusCrcError);
        return false;
    }
    return true;
}

void CSaveGame::WriteSlow(const void* data, int count)
{
    if (mode != 0)
    {
        TheLog.Write("#DEBUG: Write data during load");
        return;
    }
    if (count <= 0 || !body)
        return;
    // Grows in whole GrowStep steps. With size 7,000,000, position 6,999,900 and 300 bytes to
    // write, the need is 7,000,200, so grown becomes 7,256,000.
    if (static_cast<int64_t>(position) + count > size)
    {
        int64_t grown = size;
        while (static_cast<int64_t>(position) + count > grown)
            grown += GrowStep;
        // The cap keeps header plus body within a positive int, the type of the counts passed to
        // WriteToDisk.
        if (grown > 0x7FFFFFFF - HeaderSize)
        {
            Fail(StatusWriteError);
            return;
        }
        unsigned char* larger = new unsigned char[static_cast<size_t>(grown)];
        std::memcpy(larger, body, static_cast<size_t>(position));
        delete[] body;
        body = larger;
        size = static_cast<int>(grown);
    }
    std::memcpy(body + position, data, static_cast<size_t>(count));
    position += count;
}

void CSaveGame::ReadSlow(void* data, int count)
{
    if (count <= 0)
        return;
    if (mode != 1)
    {
        TheLog.Write("#DEBUG: Read data during save");
        std::memset(data, 0, static_cast<size_t>(count));
        return;
    }
    // An overread zero-fills the destination, fails the load and pins position at size. Every
    // later read then also fails and gives zeros.
    if (!body || static_cast<int64_t>(position) + count > size)
    {
        TheLog.Write("#DEBUG: Read beyond the end of save buffer");
        std::memset(data, 0, static_cast<size_t>(count));
        Fail(StatusReadError);
        position = size;
        return;
    }
    std::memcpy(data, body + position, static_cast<size_t>(count));
    position += count;
}

bool CSaveGame::WriteOut(const char* tempPath)
{
    if (!Create(tempPath))
        return false;
    unsigned char header[HeaderSize];
    std::memcpy(header, Magic, sizeof(Magic));
    PutU32LE(header + 16, Version);
    // The CRC covers the first position bytes, only what was written and not the spare capacity.
    PutU32LE(header + 20, FileCrc32(body, position));
    bool ok = WriteToDisk(header, HeaderSize) == HeaderSize;
    if (ok && position > 0)
        ok = WriteToDisk(body, position) == position;
    // Syncs the data to disk before Close renames the file into place.
    if (ok && handle >= 0)
        ok = plat::FileSync(handle);
    CFile::Close();
    return ok;
}

void CSaveGame::Close()
{
    if (mode == 1)
    {
        // A load that stops short of the body's end is only logged, not failed.
        if (body && !error && position != size)
            TheLog.Write("#DEBUG: LoadGame not readed til the end of the file");
    }
    else if (body)
    {
        // The old file stays in place until the new one is complete.
        CStr tempPath(path);
        tempPath = tempPath + ".tmp";
        if (!error)
        {
            if (!WriteOut(tempPath))
                Fail(StatusWriteError);
        }
        if (!error)
        {
            // The previous file becomes the backup only after the temporary file is complete.
            if (Config.BackupFiles && plat::FileExistsOnDisk(path))
                RenameFile(path, BackupName(path));
            if (!RenameFile(tempPath, path))
                Fail(StatusWriteError);
        }
        // Any failure removes the temporary file, and the old save stays as it was.
        if (error)
            plat::FileDelete(tempPath);
    }
    FreeBody();
    CFile::Close();
}
