// ALLOCLIST: the tracked allocation list. Every per-owner allocation (a sheet
// state, a page context, a dialog) goes through one, so that destroying the
// list frees whatever its owner did not free itself.
#pragma once

#include <windows.h>

// The head block: one link word. Each node is a link word followed by the
// caller's zero-filled payload; new nodes are linked at the front.
typedef struct _ALLOCNODE {
    struct _ALLOCNODE* pNext;
} ALLOCNODE, *PALLOCNODE;

typedef struct _ALLOCLIST {
    PALLOCNODE pFirst;
} ALLOCLIST, *PALLOCLIST;

// A new empty list, or none when memory runs out.
PALLOCLIST CreateAllocList();
// A zero-filled payload of cb bytes linked into the list, or none (no list,
// memory exhausted, or a size that overflows).
LPVOID AllocListAlloc(PALLOCLIST pList, SIZE_T cb);
// Unlinks and frees the node of pPayload; nothing happens when it is not in the list.
void AllocListFree(PALLOCLIST pList, LPVOID pPayload);
// Frees every node, then the head. Accepts none.
void DestroyAllocList(PALLOCLIST pList);
