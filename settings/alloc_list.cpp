// ALLOCLIST: a singly linked list of zero-filled allocations from the global
// heap, each node a link word followed by the caller's payload.
#include "alloc_list.h"

namespace {

inline LPVOID PayloadOf(PALLOCNODE p) { return reinterpret_cast<LPBYTE>(p) + sizeof(ALLOCNODE); }

}  // namespace

PALLOCLIST CreateAllocList() { return static_cast<PALLOCLIST>(GlobalAlloc(GPTR, sizeof(ALLOCLIST))); }

LPVOID AllocListAlloc(PALLOCLIST pList, SIZE_T cb) {
    if (!pList || cb > static_cast<SIZE_T>(-1) - sizeof(ALLOCNODE)) return nullptr;
    PALLOCNODE p = static_cast<PALLOCNODE>(GlobalAlloc(GPTR, sizeof(ALLOCNODE) + cb));
    if (!p) return nullptr;
    p->pNext = pList->pFirst;
    pList->pFirst = p;
    return PayloadOf(p);
}

void AllocListFree(PALLOCLIST pList, LPVOID pPayload) {
    if (!pList || !pPayload) return;
    for (PALLOCNODE* pp = &pList->pFirst; *pp; pp = &(*pp)->pNext) {
        if (PayloadOf(*pp) == pPayload) {
            PALLOCNODE p = *pp;
            *pp = p->pNext;
            GlobalFree(p);
            return;
        }
    }
}

void DestroyAllocList(PALLOCLIST pList) {
    if (!pList) return;
    PALLOCNODE p = pList->pFirst;
    while (p) {
        PALLOCNODE next = p->pNext;
        GlobalFree(p);
        p = next;
    }
    GlobalFree(pList);
}
