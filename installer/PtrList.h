// The installer's one list type: a doubly linked list of untyped pointers whose nodes come from
// blocks of ten. The list never owns the data.
#pragma once

#include <cstdint>

struct PtrNode
{
    PtrNode* next;
    PtrNode* prev;
    void* data;
};

class PtrList
{
  public:
    PtrList() = default;
    ~PtrList() { Empty(); }
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    PtrNode* AddTail(void* data);
    void* RemoveHead();
    void RemoveNode(PtrNode* node);
    void* ElementAt(int index) const; // null outside 0..count-1
    PtrNode* Find(const void* data, PtrNode* after = nullptr) const;
    int Count() const { return m_count; }
    PtrNode* First() const { return m_head; }
    // Returns the data of *pos and moves *pos to the next node.
    static void* Step(PtrNode** pos);
    // Drops every node (the data stays with its owner) and frees the blocks.
    void Empty();

  private:
    PtrNode* m_head = nullptr;
    PtrNode* m_tail = nullptr;
    int m_count = 0;
    PtrNode* m_free = nullptr;
    void* m_blocks = nullptr;
    int m_blockSize = 10;
};

// Typed walk over a list: for (T* x : Each<T>(list)).
template <class T> struct Each
{
    const PtrList& list;
    explicit Each(const PtrList& l) : list(l) {}
    struct It
    {
        PtrNode* n;
        T* operator*() const { return (T*)n->data; }
        It& operator++() { n = n->next; return *this; }
        bool operator!=(const It& o) const { return n != o.n; }
    };
    It begin() const { return It{list.First()}; }
    It end() const { return It{nullptr}; }
};
