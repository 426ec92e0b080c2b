// The tree view (SysTreeView32): items in a hierarchy with their text,
// images from the normal image list, states and item data. Selecting sends
// TVN_SELCHANGINGW (nonzero keeps the old item) and TVN_SELCHANGEDW, with the
// action TVC_BYMOUSE, TVC_BYKEYBOARD or, for TVM_SELECTITEM, TVC_UNKNOWN. A
// person's expanding (the button, a double click, the + - left right keys)
// sends TVN_ITEMEXPANDINGW and TVN_ITEMEXPANDEDW; TVM_EXPAND sends neither.
#include <commctrl.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "quillctl/user.h"
#include "user/user_class.h"

// One node of the hierarchy; an HTREEITEM handed to the program is a pointer to it. It stands
// outside the unnamed namespace because commctrl.h declares HTREEITEM in terms of this global
// name. Items are made in Insert and freed in Delete. A top-level item's parent is the tree's root
// node, and only that root has a null parent.
struct _TREEITEM {
    std::u16string text;
    bool textCallback = false;
    int image = 0, selImage = 0;
    int children = 0;  // cChildren as given (I_CHILDRENCALLBACK kept as 1)
    UINT state = 0;
    LPARAM param = 0;
    _TREEITEM* parent = nullptr;
    std::vector<_TREEITEM*> kids;
};

#ifndef VK_ADD
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#endif

namespace {

// One control's state. The root node is a hidden holder for the top-level items: it isn't drawn,
// counted or accepted as a handle. Scrolling, hit testing and painting all work on the list that
// Rows builds, with top as an index into it.
struct Tree {
    _TREEITEM root;
    // Each live item except the root. Handles from the program are looked up here before they are
    // followed, and the size answers TVM_GETCOUNT.
    std::set<_TREEITEM*> all;
    // The selected item or null. Select moves it together with the TVIS_SELECTED bit, and Delete
    // clears it when the item goes.
    _TREEITEM* caret = nullptr;
    _TREEITEM* drop = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    HFONT font = nullptr;
    HFONT bold = nullptr;  // made from font for TVIS_BOLD items
    // The font that bold was derived from; a mismatch with the current font tells FontFor to make
    // bold again.
    HFONT boldOf = nullptr;
    int indent = 19;
    int top = 0;  // first visible row
    bool focused = false;
    // CLR_NONE stands for the system's window colours, looked up at each paint.
    COLORREF bk = CLR_NONE, text = CLR_NONE;
};

Tree* Of(HWND h) { return user::State<Tree>(h); }

// Compares the pointer without following it, so a handle to a deleted item can be tested. Null and
// the root aren't in the set and so count as invalid.
bool Valid(Tree* t, HTREEITEM i) { return i && t->all.count(i); }

int RowHeight(Tree* t) {
    int cx = 0, cy = 0;
    if (t->images) ImageList_GetIconSize(t->images, &cx, &cy);
    // Room for the image and a pixel above and below, but at least 18: images 16 high give 18,
    // images 32 high give 34.
    return std::max(18, cy + 2);
}

bool Expanded(const _TREEITEM* i) { return (i->state & TVIS_EXPANDED) != 0; }

// The rows shown, top to bottom.
void Visible(_TREEITEM* parent, std::vector<_TREEITEM*>* out) {
    for (_TREEITEM* k : parent->kids) {
        out->push_back(k);
        // Kids of a collapsed item are skipped with everything under them, even where a deeper
        // item has its expanded bit set.
        if (Expanded(k)) Visible(k, out);
    }
}
// Built anew at each call, so its cost grows with the rows shown. A list kept across an expand, an
// insert or a parent's handler may be out of date or hold freed items.
std::vector<_TREEITEM*> Rows(Tree* t) {
    std::vector<_TREEITEM*> v;
    Visible(&t->root, &v);
    return v;
}

// Counts ancestors below the root. For C under B under top-level A, the walk passes B and A and
// stops at the root, giving 2; A itself gives 0.
int Depth(const _TREEITEM* i) {
    int d = 0;
    for (const _TREEITEM* p = i->parent; p && p->parent; p = p->parent) ++d;
    return d;
}

bool HasLinesAtRoot(HWND h) { return (GetWindowLongPtrW(h, GWL_STYLE) & TVS_LINESATROOT) != 0; }

// Where an item's parts start: the button, the image, the label.
int ItemLeft(HWND h, Tree* t, const _TREEITEM* i) {
    // The left edge of the image; the button sits in the indent column before it. With an indent
    // of 19 and lines at the root, an item at depth 1 starts at 38 and its button column is 19 to
    // 38.
    return (Depth(i) + (HasLinesAtRoot(h) ? 1 : 0)) * t->indent;
}
int ImageWidth(Tree* t) {
    int cx = 0, cy = 0;
    if (t->images) ImageList_GetIconSize(t->images, &cx, &cy);
    return t->images ? cx + 3 : 0;
}

HFONT FontOf(Tree* t) { return t->font ? t->font : user::DefaultFont(); }

// Picks the font an item is both measured and drawn with. The bold variant is made on first need
// and kept until the base font changes; if it can't be made, the ordinary font serves instead.
HFONT FontFor(Tree* t, const _TREEITEM* i) {
    if (!(i->state & TVIS_BOLD)) return FontOf(t);
    if (!t->bold || t->boldOf != FontOf(t)) {
        // The tree made this font and must free it; the one given by WM_SETFONT belongs to the
        // program.
        if (t->bold) DeleteObject(t->bold);
        LOGFONTW lf{};
        GetObjectW(FontOf(t), sizeof(lf), &lf);
        lf.lfWeight = FW_BOLD;
        t->bold = CreateFontIndirectW(&lf);
        t->boldOf = FontOf(t);
    }
    return t->bold ? t->bold : FontOf(t);
}

int LabelWidth(HWND h, Tree* t, const _TREEITEM* i) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, FontFor(t, i));
    SIZE sz{};
    GetTextExtentPoint32W(dc, i->text.c_str(), (int)i->text.size(), &sz);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    // Two pixels on each side of the text; Paint shifts the text right by the same two.
    return sz.cx + 4;
}

// The row counts from the first one on screen: with top at 5, the item at index 7 is row 2 and the
// one at index 3 is row -2. It fails for an item under a collapsed ancestor and then leaves row
// unset.
bool RowOf(Tree* t, const _TREEITEM* i, int* row) {
    std::vector<_TREEITEM*> rows = Rows(t);
    auto it = std::find(rows.begin(), rows.end(), i);
    if (it == rows.end()) return false;
    *row = (int)(it - rows.begin()) - t->top;
    return true;
}

bool ItemRect(HWND h, Tree* t, const _TREEITEM* i, bool labelOnly, RECT* rc) {
    int row;
    // Rows above the window have no rectangle, but those below it do. PickItem relies on that to
    // see that it must scroll.
    if (!RowOf(t, i, &row) || row < 0) return false;
    RECT cr;
    GetClientRect(h, &cr);
    int y = row * RowHeight(t);
    if (!labelOnly) {
        *rc = RECT{0, y, cr.right, y + RowHeight(t)};
    } else {
        int x = ItemLeft(h, t, i) + ImageWidth(t);
        *rc = RECT{x, y, x + LabelWidth(h, t, i), y + RowHeight(t)};
    }
    return true;
}

// Changes only the fields named in the mask, so Insert can fill a new item and TVM_SETITEMW can
// alter part of an old one.
void FillItem(Tree* t, _TREEITEM* i, const TVITEMW& it) {
    if (it.mask & TVIF_TEXT) {
        // LPSTR_TEXTCALLBACKW is a marker and not a string address, so it must be recognised
        // before the text is read. Such an item keeps an empty text.
        i->textCallback = it.pszText == LPSTR_TEXTCALLBACKW;
        i->text = it.pszText && !i->textCallback ? std::u16string(it.pszText) : std::u16string();
    }
    if (it.mask & TVIF_IMAGE) i->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) i->selImage = it.iSelectedImage;
    if (it.mask & TVIF_CHILDREN) i->children = it.cChildren;
    if (it.mask & TVIF_PARAM) i->param = it.lParam;
    if (it.mask & TVIF_STATE) {
        UINT keep = TVIS_SELECTED;  // the selection is the control's own
        UINT mask = it.stateMask & ~keep;
        // Bits outside the mask keep their value: state 0x20 with mask 0x10 and new state 0x10
        // becomes 0x30.
        i->state = (i->state & ~mask) | (it.state & mask);
    }
    (void)t;
}

// Copies an item's values for a notification, without its text. A null item leaves the whole
// structure zero, which is how a selection from or to nothing is reported.
void Describe(const _TREEITEM* i, TVITEMW* out) {
    *out = TVITEMW{};
    if (!i) return;
    out->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    out->hItem = const_cast<_TREEITEM*>(i);
    out->state = i->state;
    out->stateMask = 0xFFFF;
    out->lParam = i->param;
    out->iImage = i->image;
    out->iSelectedImage = i->selImage;
}

void Redraw(HWND h) { InvalidateRect(h, nullptr, TRUE); }

// Keeps the caret's row on screen.
void EnsureVisible(HWND h, Tree* t, _TREEITEM* i) {
    // Ancestors must be open before RowOf can find the item. They are opened by setting the bit
    // directly, so no expanding notification is sent, even when a person's selection led here.
    for (_TREEITEM* p = i->parent; p && p != &t->root; p = p->parent) p->state |= TVIS_EXPANDED;
    int row;
    if (!RowOf(t, i, &row)) return;
    RECT cr;
    GetClientRect(h, &cr);
    // Counts whole rows, and at least one so that a very low window still scrolls: a client height
    // of 100 with rows of 18 shows 5.
    int shown = std::max(1, (int)cr.bottom / RowHeight(t));
    // Scrolls no further than needed. With 5 rows shown, row -2 moves top back by 2 and becomes
    // the first row; row 7 moves it on by 3 and becomes the last.
    if (row < 0) t->top += row;
    else if (row >= shown) t->top += row - shown + 1;
}

// The shared path for a selection by mouse, keyboard or message. It returns true when the item is
// already the caret, without notifying, and false when the parent refuses or the target is gone.
// The parent's handlers run inside it, so callers that go on using the tree must check the window
// again.
bool Select(HWND h, Tree* t, _TREEITEM* to, UINT action) {
    if (to == t->caret) return true;
    NMTREEVIEWW nm{};
    nm.action = action;
    Describe(t->caret, &nm.itemOld);
    Describe(to, &nm.itemNew);
    if (user::NotifyParent(h, &nm.hdr, TVN_SELCHANGINGW)) return false;
    // The handler may have destroyed the control or deleted the target. The window is tested first
    // because the tree's state belongs to it.
    if (!IsWindow(h) || (to && !Valid(t, to))) return false;
    if (t->caret && Valid(t, t->caret)) t->caret->state &= ~TVIS_SELECTED;
    t->caret = to;
    if (to) {
        to->state |= TVIS_SELECTED;
        EnsureVisible(h, t, to);
    }
    Redraw(h);
    NMTREEVIEWW done{};
    done.action = action;
    Describe(t->caret == to ? nullptr : nullptr, &done.itemOld);
    done.itemOld = nm.itemOld;
    // The old item was described before the change, so its state is read again to show the
    // selected bit cleared. If it has been deleted meanwhile, the earlier copy is reported as it
    // was.
    if (done.itemOld.hItem && Valid(t, done.itemOld.hItem)) done.itemOld.state = done.itemOld.hItem->state;
    Describe(to, &done.itemNew);
    user::NotifyParent(h, &done.hdr, TVN_SELCHANGEDW);
    return true;
}

// A nonzero count given by the program is enough without any kids, so a branch can show a button
// and be filled when TVN_ITEMEXPANDINGW arrives.
bool HasChildren(const _TREEITEM* i) { return !i->kids.empty() || i->children != 0; }

// Expanding or collapsing; a person's change is announced.
bool Expand(HWND h, Tree* t, _TREEITEM* i, UINT code, bool byPerson) {
    // The low two bits hold collapse (1), expand (2) or toggle (3); the flags above them are
    // dropped.
    UINT op = code & 3;
    bool open = Expanded(i);
    bool want = op == TVE_TOGGLE ? !open : op == TVE_EXPAND;
    // Nothing to change means no notification either. Opening needs children, real or promised;
    // closing doesn't.
    if (want == open || (want && !HasChildren(i))) return false;
    NMTREEVIEWW nm{};
    nm.action = want ? TVE_EXPAND : TVE_COLLAPSE;
    Describe(i, &nm.itemNew);
    // The order of the tests matters: the handler may refuse, destroy the window or delete the
    // item, and the tree may be looked at only while the window exists.
    if (byPerson && (user::NotifyParent(h, &nm.hdr, TVN_ITEMEXPANDINGW) || !IsWindow(h) || !Valid(t, i)))
        return false;
    // TVIS_EXPANDEDONCE stays set when the item is collapsed again.
    if (want) i->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else i->state &= ~TVIS_EXPANDED;
    if (!want && t->caret) {  // a hidden caret moves up to the collapsed item
        for (_TREEITEM* p = t->caret->parent; p && p != &t->root; p = p->parent)
            if (p == i) {
                // Select runs the parent's handlers, which may alter the tree, so the walk up the
                // ancestors stops here rather than follow p any further.
                Select(h, t, i, byPerson ? TVC_BYMOUSE : TVC_UNKNOWN);
                break;
            }
    }
    Redraw(h);
    if (byPerson && IsWindow(h) && Valid(t, i)) {
        Describe(i, &nm.itemNew);
        user::NotifyParent(h, &nm.hdr, TVN_ITEMEXPANDEDW);
    }
    return true;
}

// Removes a branch from the bottom up. Each call takes its item out of the parent's kids, so the
// loop reads the last kid anew until none is left. Given the root it empties the tree but keeps
// the root itself, which is part of Tree and not allocated.
void Delete(HWND h, Tree* t, _TREEITEM* i) {
    while (!i->kids.empty()) Delete(h, t, i->kids.back());
    if (i == &t->root) return;
    NMTREEVIEWW nm{};
    Describe(i, &nm.itemOld);
    // Sent while the item still exists and is still a valid handle, so that the program can
    // release what its lParam refers to.
    user::NotifyParent(h, &nm.hdr, TVN_DELETEITEMW);
    auto& sib = i->parent->kids;
    sib.erase(std::find(sib.begin(), sib.end(), i));
    t->all.erase(i);
    // The caret is dropped without a selection notification; no other item takes its place.
    if (t->caret == i) t->caret = nullptr;
    if (t->drop == i) t->drop = nullptr;
    delete i;
}

_TREEITEM* Insert(Tree* t, const TVINSERTSTRUCTW* is) {
    _TREEITEM* parent = is->hParent == nullptr || is->hParent == TVI_ROOT ? &t->root : is->hParent;
    // An unknown parent adds nothing, and TVM_INSERTITEMW then returns 0.
    if (parent != &t->root && !Valid(t, parent)) return nullptr;
    auto* i = new _TREEITEM;
    i->parent = parent;
    FillItem(t, i, is->item);
    i->state &= ~TVIS_SELECTED;
    auto& sib = parent->kids;
    HTREEITEM after = is->hInsertAfter;
    if (after == TVI_FIRST) {
        sib.insert(sib.begin(), i);
    } else if (after == TVI_SORT) {
        // Goes before the first sibling with a greater text: "Fig" among "Apple" and "Pear" lands
        // before "Pear", and an equal text goes after those already there. The comparison is by
        // code unit, so case matters, and the result is sorted only if the siblings were.
        auto at = std::find_if(sib.begin(), sib.end(), [&](_TREEITEM* s) { return s->text > i->text; });
        sib.insert(at, i);
    } else {
        // TVI_LAST isn't among the siblings, so the search ends at the end and the item is
        // appended. The same happens with a handle that belongs to another parent.
        auto at = std::find(sib.begin(), sib.end(), after);
        sib.insert(at == sib.end() ? sib.end() : at + 1, i);
    }
    t->all.insert(i);
    return i;
}

_TREEITEM* Next(Tree* t, _TREEITEM* i, UINT code) {
    std::vector<_TREEITEM*> rows;
    // These codes ask about the tree as a whole and must be answered before the item is checked,
    // since the program may pass null with them.
    switch (code) {
    case TVGN_ROOT: return t->root.kids.empty() ? nullptr : t->root.kids.front();
    case TVGN_CARET: return t->caret;
    case TVGN_DROPHILITE: return t->drop;
    case TVGN_FIRSTVISIBLE: rows = Rows(t); return t->top < (int)rows.size() ? rows[(size_t)t->top] : nullptr;
    // The last row of the expanded tree, even when it lies below the window.
    case TVGN_LASTVISIBLE: rows = Rows(t); return rows.empty() ? nullptr : rows.back();
    }
    if (!Valid(t, i)) return nullptr;
    auto& sib = i->parent->kids;
    auto at = std::find(sib.begin(), sib.end(), i);
    switch (code) {
    case TVGN_NEXT: return at + 1 < sib.end() ? *(at + 1) : nullptr;
    case TVGN_PREVIOUS: return at > sib.begin() ? *(at - 1) : nullptr;
    case TVGN_PARENT: return i->parent == &t->root ? nullptr : i->parent;
    case TVGN_CHILD: return i->kids.empty() ? nullptr : i->kids.front();
    // These follow the rows shown and so cross levels: the next one after an open item is its
    // first kid. An item under a collapsed ancestor has no neighbours.
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        rows = Rows(t);
        auto r = std::find(rows.begin(), rows.end(), i);
        if (r == rows.end()) return nullptr;
        if (code == TVGN_NEXTVISIBLE) return r + 1 < rows.end() ? *(r + 1) : nullptr;
        return r > rows.begin() ? *(r - 1) : nullptr;
    }
    }
    return nullptr;
}

void HitTest(HWND h, Tree* t, TVHITTESTINFO* hi) {
    hi->hItem = nullptr;
    hi->flags = TVHT_NOWHERE;
    // Division rounds toward zero, so without this test a point just above the window, such as -5,
    // would hit the first row.
    if (hi->pt.y < 0) return;
    std::vector<_TREEITEM*> rows = Rows(t);
    // With rows of 18 and top at 3, y = 40 is the third row on screen and index 2 + 3 = 5.
    int row = hi->pt.y / RowHeight(t) + t->top;
    if (row >= (int)rows.size()) return;
    _TREEITEM* i = rows[(size_t)row];
    hi->hItem = i;
    int left = ItemLeft(h, t, i);
    int x = hi->pt.x;
    // The zones run from left to right, each test relying on the ones before. With left at 38, an
    // indent of 19 and images 16 wide, the indent ends at 19, the button column at 38 and the icon
    // at 57, where the label starts.
    if (x < left - t->indent) hi->flags = TVHT_ONITEMINDENT;
    else if (x < left) hi->flags = HasChildren(i) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else if (x < left + ImageWidth(t)) hi->flags = TVHT_ONITEMICON;
    else if (x < left + ImageWidth(t) + LabelWidth(h, t, i)) hi->flags = TVHT_ONITEMLABEL;
    else hi->flags = TVHT_ONITEMRIGHT;
}

void Paint(HWND h, Tree* t) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    RECT cr;
    GetClientRect(h, &cr);
    user::FillSolid(hdc, cr, t->bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t->bk);
    DWORD st = (DWORD)GetWindowLongPtrW(h, GWL_STYLE);
    std::vector<_TREEITEM*> rows = Rows(t);
    int rh = RowHeight(t);
    // Keeps the DC's original font. Each row selects its own font later, and this first one is put
    // back before EndPaint.
    HGDIOBJ of = SelectObject(hdc, FontOf(t));
    SetBkMode(hdc, TRANSPARENT);
    for (int r = t->top; r < (int)rows.size(); ++r) {
        _TREEITEM* i = rows[(size_t)r];
        int y = (r - t->top) * rh;
        if (y > cr.bottom) break;
        int left = ItemLeft(h, t, i);
        // A top-level item has a column for its button only with TVS_LINESATROOT; otherwise it
        // starts at the window's edge.
        if ((st & TVS_HASBUTTONS) && HasChildren(i) && (i->parent != &t->root || HasLinesAtRoot(h))) {
            // A square of 9 pixels about the middle of the indent column: with left at 38 and an
            // indent of 19 it runs from 25 to 34. The dash alone is a minus; a collapsed item gets
            // the upright bar as well and shows a plus.
            RECT b{left - t->indent / 2 - 4, y + rh / 2 - 4, left - t->indent / 2 + 5, y + rh / 2 + 5};
            user::FillSolid(hdc, b, GetSysColor(COLOR_WINDOW));
            user::DrawFlatFrame(hdc, b, GetSysColor(COLOR_BTNSHADOW));
            RECT dash{b.left + 2, y + rh / 2, b.right - 2, y + rh / 2 + 1};
            user::FillSolid(hdc, dash, GetSysColor(COLOR_BTNTEXT));
            if (!Expanded(i)) {
                RECT bar{left - t->indent / 2, b.top + 2, left - t->indent / 2 + 1, b.bottom - 2};
                user::FillSolid(hdc, bar, GetSysColor(COLOR_BTNTEXT));
            }
        }
        if (t->images) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(t->images, &cx, &cy);
            int img = i == t->caret ? i->selImage : i->image;
            // The overlay bits of the item state have the same position as those in the draw
            // flags, so they pass through without a shift.
            ImageList_Draw(t->images, img, hdc, left, y + (rh - cy) / 2,
                           ILD_TRANSPARENT | (i->state & TVIS_OVERLAYMASK));
        }
        RECT lab{left + ImageWidth(t), y, left + ImageWidth(t) + LabelWidth(h, t, i), y + rh};
        // Without the focus the selection shows only with TVS_SHOWSELALWAYS, and then in the
        // button face colour with ordinary text.
        bool sel = i == t->caret && (t->focused || (st & TVS_SHOWSELALWAYS));
        bool hot = sel || i == t->drop || (i->state & TVIS_DROPHILITED);
        if (hot) user::FillSolid(hdc, lab, GetSysColor(t->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        SetTextColor(hdc, hot && t->focused ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                            : (t->text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t->text));
        RECT tr = lab;
        tr.left += 2;
        SelectObject(hdc, FontFor(t, i));
        DrawTextW(hdc, i->text.c_str(), (int)i->text.size(), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (i == t->caret && t->focused) DrawFocusRect(hdc, &lab);
    }
    SelectObject(hdc, of);
    EndPaint(h, &ps);
}

NMHDR Plain() { return NMHDR{}; }

void Key(HWND h, Tree* t, UINT vk) {
    NMTVKEYDOWN kd{};
    kd.wVKey = (WORD)vk;
    user::NotifyParent(h, &kd.hdr, TVN_KEYDOWN);
    if (!IsWindow(h)) return;
    // Listed only after TVN_KEYDOWN, since the parent's handler may have changed the tree.
    std::vector<_TREEITEM*> rows = Rows(t);
    if (rows.empty()) return;
    _TREEITEM* c = t->caret;
    // The end stands both for no caret and for a caret in a collapsed branch. Down then starts at
    // the first row, while Up does nothing.
    auto at = c ? std::find(rows.begin(), rows.end(), c) : rows.end();
    switch (vk) {
    case VK_DOWN:
        if (!c || at == rows.end()) Select(h, t, rows.front(), TVC_BYKEYBOARD);
        else if (at + 1 < rows.end()) Select(h, t, *(at + 1), TVC_BYKEYBOARD);
        break;
    case VK_UP:
        if (c && at != rows.end() && at > rows.begin()) Select(h, t, *(at - 1), TVC_BYKEYBOARD);
        break;
    case VK_HOME: Select(h, t, rows.front(), TVC_BYKEYBOARD); break;
    case VK_END: Select(h, t, rows.back(), TVC_BYKEYBOARD); break;
    case VK_RIGHT:
        if (!c) break;
        // The first press opens the item and the next one goes to its first kid. Left works the
        // other way: it closes an open item, then moves to the parent.
        if (HasChildren(c) && !Expanded(c)) Expand(h, t, c, TVE_EXPAND, true);
        else if (!c->kids.empty()) Select(h, t, c->kids.front(), TVC_BYKEYBOARD);
        break;
    case VK_LEFT:
        if (!c) break;
        if (Expanded(c)) Expand(h, t, c, TVE_COLLAPSE, true);
        else if (c->parent != &t->root) Select(h, t, c->parent, TVC_BYKEYBOARD);
        break;
    case VK_ADD:
        if (c) Expand(h, t, c, TVE_EXPAND, true);
        break;
    case VK_SUBTRACT:
        if (c) Expand(h, t, c, TVE_COLLAPSE, true);
        break;
    }
}

// Clicks the first row whose label equals the text, scrolling it into view if needed. Items in
// collapsed branches aren't searched, and false means no match or no rectangle to click.
BOOL PickItem(HWND h, LPCWSTR text) {
    Tree* t = Of(h);
    if (!t || !text) return FALSE;
    for (_TREEITEM* i : Rows(t)) {
        if (i->text != text) continue;
        RECT rc, cr;
        GetClientRect(h, &cr);
        if (ItemRect(h, t, i, true, &rc) && rc.bottom > cr.bottom) EnsureVisible(h, t, i);
        int row;
        if (RowOf(t, i, &row) && row < 0) t->top += row;
        // Taken again because scrolling above may have moved the row.
        if (!ItemRect(h, t, i, true, &rc)) return FALSE;
        return QuillUserClickAt(h, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    return FALSE;
}

LRESULT CALLBACK TreeProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Tree* t = Of(h);
    if (m == WM_NCCREATE) t = user::MakeState<Tree>(h);
    if (!t) return DefWindowProcW(h, m, wp, lp);
    switch (m) {
    case TVM_INSERTITEMW: {
        if (!lp) return 0;
        _TREEITEM* i = Insert(t, (const TVINSERTSTRUCTW*)lp);
        Redraw(h);
        return (LRESULT)i;
    }
    case TVM_DELETEITEM: {
        HTREEITEM i = (HTREEITEM)lp;
        if (i == TVI_ROOT || i == nullptr) Delete(h, t, &t->root);
        else if (Valid(t, i)) Delete(h, t, i);
        else return FALSE;
        // Handlers of TVN_DELETEITEMW may have destroyed the control.
        if (IsWindow(h)) Redraw(h);
        return TRUE;
    }
    case TVM_GETITEMW: {
        auto* it = (TVITEMW*)lp;
        if (!it || !Valid(t, it->hItem)) return FALSE;
        _TREEITEM* i = it->hItem;
        if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0) {
            // One place is kept for the terminating zero: a buffer of 4 receives "App" from
            // "Apple".
            size_t n = std::min(i->text.size(), (size_t)it->cchTextMax - 1);
            std::copy(i->text.begin(), i->text.begin() + (ptrdiff_t)n, it->pszText);
            it->pszText[n] = 0;
        }
        if (it->mask & TVIF_IMAGE) it->iImage = i->image;
        if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = i->selImage;
        // Reported as 0 or 1 whatever count was given, and real kids outweigh a stored zero.
        if (it->mask & TVIF_CHILDREN) it->cChildren = i->kids.empty() ? (i->children ? 1 : 0) : 1;
        if (it->mask & TVIF_PARAM) it->lParam = i->param;
        if (it->mask & TVIF_STATE) it->state = i->state & it->stateMask;
        return TRUE;
    }
    case TVM_SETITEMW: {
        auto* it = (const TVITEMW*)lp;
        if (!it || !Valid(t, it->hItem)) return FALSE;
        FillItem(t, it->hItem, *it);
        Redraw(h);
        return TRUE;
    }
    case TVM_GETITEMSTATE: return Valid(t, (HTREEITEM)wp) ? ((HTREEITEM)wp)->state & (UINT)lp : 0;
    case TVM_GETCOUNT: return (LRESULT)t->all.size();
    case TVM_GETNEXTITEM: return (LRESULT)Next(t, (HTREEITEM)lp, (UINT)wp);
    case TVM_SELECTITEM: {
        HTREEITEM i = (HTREEITEM)lp;
        if (i && !Valid(t, i)) return FALSE;
        // Only the low byte is the code; flags above it are ignored. A null item clears the drop
        // highlight.
        if ((wp & 0xFF) == TVGN_DROPHILITE) {
            t->drop = i;
            Redraw(h);
            return TRUE;
        }
        if ((wp & 0xFF) == TVGN_FIRSTVISIBLE) {
            int row;
            // RowOf is relative to top, so adding it makes the item the first row: index 7 with
            // top at 5 is row 2, and top becomes 7.
            if (i && RowOf(t, i, &row)) t->top += row;
            Redraw(h);
            return TRUE;
        }
        return Select(h, t, i, TVC_UNKNOWN);
    }
    case TVM_EXPAND:
        if (!Valid(t, (HTREEITEM)lp)) return FALSE;
        Expand(h, t, (HTREEITEM)lp, (UINT)wp, false);
        return TRUE;
    case TVM_ENSUREVISIBLE:
        if (!Valid(t, (HTREEITEM)lp)) return FALSE;
        EnsureVisible(h, t, (HTREEITEM)lp);
        Redraw(h);
        return TRUE;
    case TVM_GETITEMRECT: {
        RECT* rc = (RECT*)lp;
        if (!rc) return FALSE;
        // The caller passes the handle in the first bytes of the rectangle, so it must be read
        // before the result is written over it.
        HTREEITEM i = *(HTREEITEM*)rc;
        if (!Valid(t, i)) return FALSE;
        return ItemRect(h, t, i, wp != 0, rc);
    }
    case TVM_HITTEST:
        if (!lp) return 0;
        HitTest(h, t, (TVHITTESTINFO*)lp);
        return (LRESULT)((TVHITTESTINFO*)lp)->hItem;
    case TVM_SETIMAGELIST: {
        // Only the handle is swapped. The old list goes back to the caller, and the tree doesn't
        // destroy either one.
        HIMAGELIST& slot = wp == TVSIL_STATE ? t->stateImages : t->images;
        HIMAGELIST old = slot;
        slot = (HIMAGELIST)lp;
        Redraw(h);
        return (LRESULT)old;
    }
    case TVM_GETIMAGELIST: return (LRESULT)(wp == TVSIL_STATE ? t->stateImages : t->images);
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT: t->indent = std::max(4, (int)wp); Redraw(h); return 0;
    case TVM_GETVISIBLECOUNT: {
        RECT cr;
        GetClientRect(h, &cr);
        return cr.bottom / RowHeight(t);
    }
    case TVM_SETBKCOLOR: {
        COLORREF old = t->bk;
        t->bk = (COLORREF)lp;
        return (LRESULT)old;
    }
    case TVM_SETTEXTCOLOR: {
        COLORREF old = t->text;
        t->text = (COLORREF)lp;
        return (LRESULT)old;
    }
    case WM_SETFONT:
        // The bold font isn't touched here; FontFor sees the change at the next bold item and
        // makes it again.
        t->font = (HFONT)wp;
        if (lp) Redraw(h);
        return 0;
    case WM_GETFONT: return (LRESULT)FontOf(t);  // the font it draws with, its own when none was given
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        t->focused = m == WM_SETFOCUS;
        Redraw(h);
        NMHDR hdr = Plain();
        user::NotifyParent(h, &hdr, t->focused ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        if (GetFocus() != h) SetFocus(h);
        if (!IsWindow(h)) return 0;
        TVHITTESTINFO hi{};
        hi.pt = POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        HitTest(h, t, &hi);
        if (m == WM_RBUTTONDOWN) {
            NMHDR hdr = Plain();
            // A right click selects nothing. Unless the parent handles it, the control sends
            // itself WM_CONTEXTMENU with the screen position of the message.
            if (!user::NotifyParent(h, &hdr, NM_RCLICK) && IsWindow(h))
                SendMessageW(h, WM_CONTEXTMENU, (WPARAM)h, GetMessagePos());
            return 0;
        }
        // A press on the button only opens or closes the item: it leaves the click unannounced and
        // selects the item only if closing it hides the caret.
        if (hi.hItem && (hi.flags & TVHT_ONITEMBUTTON)) {
            Expand(h, t, hi.hItem, TVE_TOGGLE, true);
            return 0;
        }
        // The space right of the label selects too, but the indent doesn't. A refused selection
        // also ends the click, so no NM_CLICK follows.
        if (hi.hItem && (hi.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)))
            if (!Select(h, t, hi.hItem, TVC_BYMOUSE) || !IsWindow(h)) return 0;
        NMHDR hdr = Plain();
        if (user::NotifyParent(h, &hdr, m == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK) || !IsWindow(h)) return 0;
        // The item is checked again because the handlers of the selection and the double click may
        // have deleted it. A nonzero answer to NM_DBLCLK has already stopped the toggle.
        if (m == WM_LBUTTONDBLCLK && hi.hItem && Valid(t, hi.hItem) && (hi.flags & TVHT_ONITEM))
            Expand(h, t, hi.hItem, TVE_TOGGLE, true);
        return 0;
    }
    case WM_KEYDOWN: Key(h, t, (UINT)wp); return 0;
    case WM_NCDESTROY:
        // Done while the state still exists, so the parent gets TVN_DELETEITEMW for each item left
        // and can free its data.
        Delete(h, t, &t->root);
        if (t->bold) DeleteObject(t->bold);
        t->bold = nullptr;
        break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, t); return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

void Register() {
    user::RegisterControlClass(WC_TREEVIEWW, TreeProc);
    // Ties PickItem to the class name, so that a pick by text can find a row that has no window of
    // its own.
    user::SetPickHook(WC_TREEVIEWW, PickItem);
}
user::ClassRegistrar s_reg(Register);

}  // namespace
