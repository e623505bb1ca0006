/*
 * Keeps a doubly linked list of void pointers whose nodes come from malloc'd blocks. Each block's
 * first word links it to the previous block. Removed nodes go onto a free list, and a new block is
 * carved only when that list is empty. When the count drops to zero, Empty frees every block at
 * once, so any node pointer still held becomes invalid then.
 */
#include "installer/PtrList.h"

#include <cstdlib>

PtrNode* PtrList::AddTail(void* data)
{
    if (!m_free)
    {
        // A block: a link word, then the nodes.
        char* block = (char*)std::malloc(sizeof(void*) + sizeof(PtrNode) * m_blockSize);
        if (!block)
            std::abort();
        *(void**)block = m_blocks;
        m_blocks = block;
        PtrNode* nodes = (PtrNode*)(block + sizeof(void*));
        // Pushing the nodes in reverse makes the free list hand them out in address order.
        for (int i = m_blockSize - 1; i >= 0; --i)
        {
            nodes[i].next = m_free;
            m_free = &nodes[i];
        }
    }
    PtrNode* n = m_free;
    m_free = n->next;
    n->next = nullptr;
    n->prev = m_tail;
    n->data = data;
    if (m_tail)
        m_tail->next = n;
    else
        m_head = n;
    m_tail = n;
    ++m_count;
    return n;
}

void* PtrList::RemoveHead()
{
    if (!m_head)
        return nullptr;
    void* data = m_head->data;
    RemoveNode(m_head);
    return data;
}

void PtrList::RemoveNode(PtrNode* n)
{
    if (!n)
        return;
    if (n->prev) n->prev->next = n->next; else m_head = n->next;
    if (n->next) n->next->prev = n->prev; else m_tail = n->prev;
    n->next = m_free;
    m_free = n;
    // Removing the last node frees all the blocks, not just this node.
    if (--m_count == 0)
        Empty();
}

void* PtrList::ElementAt(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    PtrNode* n = m_head;
    // A linear walk from the head, costing index steps.
    while (index-- > 0)
        n = n->next;
    return n->data;
}

PtrNode* PtrList::Find(const void* data, PtrNode* after) const
{
    // Passing a previous result as after continues the search past it, which finds later
    // duplicates.
    for (PtrNode* n = after ? after->next : m_head; n; n = n->next)
        if (n->data == data)
            return n;
    return nullptr;
}

void* PtrList::Step(PtrNode** pos)
{
    PtrNode* n = *pos;
    if (!n)
        return nullptr;
    *pos = n->next;
    return n->data;
}

void PtrList::Empty()
{
    while (m_blocks)
    {
        void* next = *(void**)m_blocks;
        std::free(m_blocks);
        m_blocks = next;
    }
    m_head = m_tail = m_free = nullptr;
    m_count = 0;
}
