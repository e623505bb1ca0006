// Whole-file reads and writes, temporary folders, shell commands and small helpers for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The source tree and the build tree the tests were built from.
const char* TestSourceDir();
const char* TestBinaryDir();

// The whole file; empty when it cannot be opened.
std::string ReadText(const std::string& path);
std::vector<unsigned char> ReadBytes(const std::string& path);
// Replaces the file, creating its folders.
void WriteText(const std::string& path, const std::string& text);
// Replaces the file, creating its folders; fails the running test when it cannot be created.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
// A new empty folder "vornk_<tag>_XXXXXX" in the temporary folder ($TMPDIR, else /tmp; no trailing
// '/'), removed when the program ends; empty when it cannot be made.
std::string MakeTempFolder(const char* tag);
// "xvfb-run -n N -s '<serverArgs> -noreset'" on a display number held by this call for the process's
// life: runs in parallel never share a server (xvfb-run -a lets two starts pick the same free number).
// The number's lock file, /tmp/vornk-xvfb-N.lock, is removed when the process ends. The server keeps
// its state when its last client leaves. A run tried again asks for a new number: xvfb-run does not
// wait for its server to end, which may still hold the old one.
std::string XvfbRun(const std::string& serverArgs);
// Standard output and error of a shell command, with "[rc N]" after them when it fails.
std::string Shell(const std::string& cmd);
// The command's standard output as it stands (binary too).
std::string CommandOutput(const std::string& command);
// Writes v at byte offset at, growing the buffer.
void Put(std::vector<unsigned char>& bytes, size_t at, int32_t v);
// A text measure of 10 pixels a character, for layouts that do not depend on a font.
int FixedWidth(int font, const char* text);
