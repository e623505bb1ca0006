// Reads a whole text file and hands it out as tokens: identifiers and numbers (upper case), quoted
// strings (case kept) and single characters; blanks and ';' comments are skipped, lines counted.
#pragma once

#include "engine/C_File.h"
#include "engine/C_Str.h"

#include <string>
#include <vector>

// Every token of a text, read once, with the position and line each leaves the tokenizer at; the
// last token is the empty one of the end.
struct TTokenRun
{
    std::vector<std::string> tokens;
    std::vector<int> ends;
    std::vector<int> lines;
};

class CTokenizer : public CFile
{
  public:
    CTokenizer() = default;
    ~CTokenizer() override;

    // Reads the whole open file; false when it could not be read completely (the text then holds
    // what was read).
    bool Load();
    // Takes the text from memory instead of the open file (same line-end handling as Load).
    void LoadText(const char* data, int size);

    // The next token; "" at the end of the text.
    void GetToken(CStr& out);
    // The same, in a buffer the tokenizer reuses: valid until its next token.
    const std::string& NextToken();
    // Consumes the next token when it equals the keyword (upper-cased); otherwise leaves the
    // position and the line number as they were.
    bool AcceptToken(const char* keyword);
    // Reads the next token as a number; true only for a non-empty number token.
    bool GetInt(int* value);
    // The tokens of the whole text (from its start).
    void ReadRun(TTokenRun& run);
    // Hands out the run's tokens instead of reading a text: the same tokens, positions and lines
    // as reading the text it was made from. The run outlives the tokenizer's use of it.
    void Replay(const TTokenRun* run);

    char* text = nullptr; // not terminated
    int position = 0;
    int length = 0;
    int line = 1;

  private:
    void SetText(char* data, int size);
    std::string token;
    // The token a failed AcceptToken read: handed out again by the next token read from the same
    // position and line (peekFrom -1: none).
    std::string peeked;
    int peekFrom = -1;
    int peekLine = 0;
    int peekEnd = 0;
    int peekEndLine = 0;
    const TTokenRun* replay = nullptr;
    size_t replayNext = 0; // the run's token after the one handed out last
};
