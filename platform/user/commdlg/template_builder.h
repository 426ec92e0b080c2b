// An in-memory DLGTEMPLATE for the system's own dialogs (the file dialogs,
// the folder browser): items laid out in dialog units with the shell font.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

namespace user {

class TemplateBuilder {
public:
    TemplateBuilder(DWORD style, short cx, short cy, const std::u16string& title) {
        Dword(style | DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        Dword(0);
        m_countAt = m_t.size();
        Word(0);
        Word(0), Word(0), Word((WORD)cx), Word((WORD)cy);
        Word(0), Word(0);
        Text(title);
        Word(8);
        Text(u"MS Shell Dlg");
    }
    // A control of a predefined class (0x80 button, 0x81 edit, 0x82 static,
    // 0x83 list box, 0x85 combo box).
    void Item(WORD cls, DWORD style, short x, short y, short cx, short cy, WORD id, const std::u16string& text) {
        while (m_t.size() % 4) m_t.push_back(0);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word((WORD)x), Word((WORD)y), Word((WORD)cx), Word((WORD)cy), Word(id);
        Word(0xFFFF), Word(cls);
        Text(text);
        Word(0);
        ++m_count;
        m_t[m_countAt] = (BYTE)m_count;
        m_t[m_countAt + 1] = (BYTE)(m_count >> 8);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_t.data()); }

private:
    void Word(WORD w) {
        m_t.push_back((BYTE)w);
        m_t.push_back((BYTE)(w >> 8));
    }
    void Dword(DWORD d) {
        Word((WORD)d);
        Word((WORD)(d >> 16));
    }
    void Text(const std::u16string& s) {
        for (char16_t c : s) Word(c);
        Word(0);
    }
    std::vector<BYTE> m_t;
    size_t m_countAt = 0;
    int m_count = 0;
};

}  // namespace user
