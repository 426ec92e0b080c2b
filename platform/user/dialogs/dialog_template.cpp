// Dialog templates read field by field within their size: the header, the
// menu, class and title, the font (DS_SETFONT) and the items, each item on
// a DWORD boundary from the template's start.
#include "user/dialogs/dialog_template.h"

#include <cstring>

namespace user {

namespace {

// Turns the bytes of a dialog template into a DialogDesc through a bounds-checked cursor. Once a
// read would pass the end, a flag stays failed and later reads give zero or empty values, so
// ParseDialogTemplate can read a run of fields and test Ok() once afterwards. The reads must keep
// the order of the layout, because each field's position follows from the lengths of those before
// it.
class Reader {
public:
    Reader(const BYTE* d, size_t n) : m_d(d), m_n(n) {}
    bool Ok() const { return m_ok; }
    size_t Pos() const { return m_pos; }
    // Rounds the offset, not the address, up to a multiple of 4: 13 becomes 16, and 16 stays. It
    // may step past the end, which the next Need() catches.
    void Align4() { m_pos = (m_pos + 3) & ~(size_t)3; }
    bool Need(size_t k) {
        if (!m_ok || m_pos + k > m_n) m_ok = false;
        return m_ok;
    }
    WORD Word() {
        if (!Need(2)) return 0;
        WORD v;
        memcpy(&v, m_d + m_pos, 2);
        m_pos += 2;
        return v;
    }
    DWORD Dword() {
        if (!Need(4)) return 0;
        DWORD v;
        memcpy(&v, m_d + m_pos, 4);
        m_pos += 4;
        return v;
    }
    BYTE Byte() {
        if (!Need(1)) return 0;
        return m_d[m_pos++];
    }
    std::u16string Sz() {
        std::u16string s;
        for (;;) {
            WORD c = Word();
            if (!m_ok || c == 0) break;
            s += (char16_t)c;
            if (s.size() > 32768) {
                m_ok = false;
                break;
            }
        }
        return s;
    }
    // Looks at the first WORD without consuming it. Zero means absent and 0xFFFF announces an
    // ordinal; any other value is already the first character, so Sz() reads it again.
    SzOrOrd SzOrOrdinal() {
        SzOrOrd r;
        if (!Need(2)) return r;
        WORD first;
        memcpy(&first, m_d + m_pos, 2);
        if (first == 0) {
            m_pos += 2;
            return r;
        }
        r.present = true;
        if (first == 0xFFFF) {
            m_pos += 2;
            r.isOrdinal = true;
            r.ordinal = Word();
            return r;
        }
        r.text = Sz();
        return r;
    }
    void Bytes(size_t k, std::vector<BYTE>* out) {
        if (!Need(k)) return;
        out->assign(m_d + m_pos, m_d + m_pos + k);
        m_pos += k;
    }

private:
    const BYTE* m_d;
    size_t m_n;
    size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace

LPCWSTR PredefinedClassName(WORD ordinal) {
    switch (ordinal) {
    case 0x0080: return u"Button";
    case 0x0081: return u"Edit";
    case 0x0082: return u"Static";
    case 0x0083: return u"ListBox";
    case 0x0084: return u"ScrollBar";
    case 0x0085: return u"ComboBox";
    }
    return nullptr;
}

bool ParseDialogTemplate(const BYTE* data, size_t size, DialogDesc* out) {
    if (!data || !out) return false;
    *out = DialogDesc{};
    Reader r(data, size);
    WORD w0 = r.Word(), w1 = r.Word();
    WORD count;
    // A classic template begins with its style, so the two WORDs already read are joined again in
    // the other branch: 0x00C8 and 0x80C8 give 0x80C800C8.
    if (w0 == 1 && w1 == 0xFFFF) {
        out->extended = true;
        out->helpId = r.Dword();
        out->exStyle = r.Dword();
        out->style = r.Dword();
    } else {
        out->style = (DWORD)w0 | ((DWORD)w1 << 16);
        out->exStyle = r.Dword();
    }
    count = r.Word();
    out->x = (short)r.Word();
    out->y = (short)r.Word();
    out->cx = (short)r.Word();
    out->cy = (short)r.Word();
    out->menu = r.SzOrOrdinal();
    out->cls = r.SzOrOrdinal();
    out->title = r.SzOrOrdinal().text;
    if (out->style & DS_SETFONT) {
        out->hasFont = true;
        out->pointSize = r.Word();
        if (out->extended) {
            out->weight = r.Word();
            out->italic = r.Byte();
            out->charset = r.Byte();
        }
        out->face = r.Sz();
    }
    // On failure the description is left partly filled, so callers may use it only after true.
    if (!r.Ok()) return false;
    for (WORD i = 0; i < count; ++i) {
        r.Align4();
        DialogItem it;
        // The two layouts order these fields differently: the extended one puts the help id and
        // extended style before the style.
        if (out->extended) {
            it.helpId = r.Dword();
            it.exStyle = r.Dword();
            it.style = r.Dword();
        } else {
            it.style = r.Dword();
            it.exStyle = r.Dword();
        }
        it.x = (short)r.Word();
        it.y = (short)r.Word();
        it.cx = (short)r.Word();
        it.cy = (short)r.Word();
        // The id is a DWORD in the extended layout but a WORD in the classic one; reading the
        // wrong width would shift every later field.
        it.id = out->extended ? r.Dword() : r.Word();
        it.cls = r.SzOrOrdinal();
        it.title = r.SzOrOrdinal();
        WORD extra = r.Word();
        // The classic layout counts the WORD itself in its creation data.
        if (!out->extended && extra >= 2) extra -= 2;
        r.Bytes(extra, &it.data);
        if (!r.Ok()) return false;
        out->items.push_back(std::move(it));
    }
    return r.Ok();
}

}  // namespace user
