// ALLOCLIST: zero-filled payloads linked at the front, freeing one node by its
// payload, ignoring foreign pointers, and destroying the list with what is left.
#include <gtest/gtest.h>

#include <quillctl/kernel.h>

#include "alloc_list.h"
#include "system_root.h"

namespace {

class AllocListTest : public SystemRootTest {};

TEST_F(AllocListTest, PayloadsAreZeroedAndLinkedAtTheFront) {
    size_t before = QuillHeapLiveBlocks();
    PALLOCLIST list = CreateAllocList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pFirst, nullptr);
    BYTE* a = static_cast<BYTE*>(AllocListAlloc(list, 64));
    BYTE* b = static_cast<BYTE*>(AllocListAlloc(list, 1));
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 64; i++) ASSERT_EQ(a[i], 0) << "payload byte " << i;
    // The newest node is first; each payload follows its link word.
    EXPECT_EQ(reinterpret_cast<BYTE*>(list->pFirst) + sizeof(ALLOCNODE), b);
    EXPECT_EQ(reinterpret_cast<BYTE*>(list->pFirst->pNext) + sizeof(ALLOCNODE), a);
    memset(a, 0xAB, 64);
    EXPECT_EQ(QuillHeapLiveBlocks(), before + 3);
    DestroyAllocList(list);
    EXPECT_EQ(QuillHeapLiveBlocks(), before) << "the list and every node are freed";
}

TEST_F(AllocListTest, FreeUnlinksOnlyItsOwnNodes) {
    PALLOCLIST list = CreateAllocList();
    void* a = AllocListAlloc(list, 8);
    void* b = AllocListAlloc(list, 8);
    void* c = AllocListAlloc(list, 8);
    size_t live = QuillHeapLiveBlocks();
    AllocListFree(list, b);  // a node in the middle
    EXPECT_EQ(QuillHeapLiveBlocks(), live - 1);
    EXPECT_EQ(reinterpret_cast<BYTE*>(list->pFirst) + sizeof(ALLOCNODE), c);
    EXPECT_EQ(reinterpret_cast<BYTE*>(list->pFirst->pNext) + sizeof(ALLOCNODE), a);
    AllocListFree(list, b);  // already freed: nothing happens
    int local = 0;
    AllocListFree(list, &local);  // never in the list
    PALLOCLIST other = CreateAllocList();
    AllocListFree(other, a);  // another list's payload
    EXPECT_EQ(QuillHeapLiveBlocks(), live);
    AllocListFree(list, c);  // the first node
    AllocListFree(list, a);
    EXPECT_EQ(list->pFirst, nullptr);
    DestroyAllocList(other);
    DestroyAllocList(list);
    DestroyAllocList(nullptr);
    AllocListFree(nullptr, a);
}

TEST_F(AllocListTest, OutOfMemoryAndOverflowGiveNone) {
    QuillHeapFailAfter(1);
    EXPECT_EQ(CreateAllocList(), nullptr);
    PALLOCLIST list = CreateAllocList();
    ASSERT_NE(list, nullptr);
    QuillHeapFailAfter(1);
    EXPECT_EQ(AllocListAlloc(list, 16), nullptr);
    EXPECT_EQ(list->pFirst, nullptr) << "a failed allocation links nothing";
    EXPECT_EQ(AllocListAlloc(list, static_cast<SIZE_T>(-1)), nullptr) << "size with the link word overflows";
    EXPECT_EQ(AllocListAlloc(nullptr, 16), nullptr);
    DestroyAllocList(list);
}

}  // namespace
