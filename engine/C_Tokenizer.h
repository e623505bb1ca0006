// Reads a whole text file and hands it out as tokens: identifiers and numbers (upper case), quoted
// strings (case kept) and single characters; blanks and ';' comments are skipped, lines counted.
#pragma once

#include "engine/C_File.h"
#include "engine/C_Str.h"

#include <string>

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

    char* text = nullptr; // not terminated
    int position = 0;
    int length = 0;
    int line = 1;

  private:
    void SetText(char* data, int size);
    std::string token;
};
