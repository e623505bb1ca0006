// The game's string class: one owned heap copy of a NUL-terminated 8-bit text.
#pragma once

class CStr
{
  public:
    CStr();
    CStr(const char* text);
    CStr(const CStr& other);
    ~CStr();

    CStr& operator=(const CStr& other);
    CStr& operator=(const char* text);
    CStr& operator=(char c);

    // Results go to the calling thread's shared temporary, valid until its next such operation.
    CStr& operator+(const CStr& other) const;
    CStr& operator+(const char* text) const;
    CStr& operator+(char c) const;
    CStr& Mid(int start, int count) const;
    CStr& ToUpper() const;
    CStr& ToLower() const;

    int Find(const char* pattern, int start) const;
    int ReverseFind(const char* pattern, int start) const;
    int ToInt(int* errorPos) const;
    // ToInt of the first length characters of text.
    static int ToInt(const char* text, int length, int* errorPos);
    CStr& SetNumber(int value, int minWidth, char pad);
    void Delete(int start, int count);
    int Length() const;

    const char* c_str() const { return text; }
    operator const char*() const { return text; }

    static void AddReferences(int delta);

    char* text;

  private:
    void Adopt(char* buffer);
};

// A growable list of owned strings.
class CStrList
{
  public:
    CStrList() = default;
    ~CStrList() { Clear(); }
    CStrList(const CStrList&) = delete;
    CStrList& operator=(const CStrList&) = delete;

    void Add(const char* text);
    void Clear();

    CStr** items = nullptr;
    int count = 0;
    int capacity = 0;
};
