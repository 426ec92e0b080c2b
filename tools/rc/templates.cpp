// Dialogs, menus and version information: their statements and their binary
// layouts (DLGTEMPLATEEX or DLGTEMPLATE, the menu template, VS_VERSIONINFO),
// laid out as winuser.h and winver.h describe them.
//
// Dialog styles: without a STYLE statement a dialog is WS_POPUP | WS_BORDER |
// WS_SYSMENU, plus WS_CAPTION when it has a CAPTION; a STYLE statement gives
// the style as written. FONT always adds DS_SETFONT. Every control gets
// WS_CHILD | WS_VISIBLE and the default style of its statement; the style
// written in the statement is added to that, and NOT terms clear bits.
#include <winuser.h>

#include <functional>

#include "resources.h"

namespace qrc {

namespace {

// A class, menu, title or control text: nothing, an ordinal or a string.
struct NameOrOrd {
    enum { None, Ordinal, Text } kind = None;
    uint16_t ordinal = 0;
    std::u16string text;
    // The first word tells a reader which form follows: 0 for nothing, 0xFFFF for an ordinal in
    // the next word, and anything else is already the first character of a terminated string.
    // Ordinal 0x80 is written as FFFF 0080, so an ordinal takes four bytes and None takes two.
    void Write(Bytes& b) const {
        if (kind == None) {
            b.Word(0);
        } else if (kind == Ordinal) {
            b.Word(0xFFFF);
            b.Word(ordinal);
        } else {
            b.Text(text);
        }
    }
};

NameOrOrd Ord(uint16_t v) {
    NameOrOrd n;
    n.kind = NameOrOrd::Ordinal;
    n.ordinal = v;
    return n;
}

NameOrOrd Str(const std::u16string& s) {
    NameOrOrd n;
    n.kind = NameOrOrd::Text;
    n.text = s;
    return n;
}

// The predefined window classes, written as ordinals as Windows expects.
bool PredefinedClass(const std::u16string& name, uint16_t* ordinal) {
    static const struct {
        const char16_t* name;
        uint16_t ordinal;
    } classes[] = {{u"BUTTON", 0x80},  {u"EDIT", 0x81},      {u"STATIC", 0x82},
                   {u"LISTBOX", 0x83}, {u"SCROLLBAR", 0x84}, {u"COMBOBOX", 0x85}};
    // Folds a copy to upper case, ASCII letters only, so "Button" and "BUTTON" both find the table
    // entry and the caller's spelling is kept for a class that is not in the table.
    std::u16string up = name;
    for (char16_t& c : up)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    for (const auto& c : classes) {
        if (up == c.name) {
            *ordinal = c.ordinal;
            return true;
        }
    }
    // *ordinal is not written on this path, so callers may read it only after a true result.
    return false;
}

// One parsed control, held until the whole list has been read, because the dialog header that
// precedes the controls contains their count. Fields a statement leaves out keep the zeros set
// here; helpId is filled only for extended dialogs.
struct Control {
    uint32_t helpId = 0, exStyle = 0, style = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    NameOrOrd cls, title;
    // Creation data from an optional BEGIN ... END after the control; empty when there is none.
    std::vector<uint8_t> data;
};

// The short control statements: their class and default style.
struct ShortControl {
    const char* keyword;
    uint16_t cls;
    // Only what is particular to the statement: Dialog adds kChild when it uses the entry, and
    // treats the combo box default separately.
    uint32_t style;
    // False when the statement goes straight from its keyword to the id. Reading a text there
    // would take the id for the title.
    bool hasText;
};

// Statements that share the form [text,] id, x, y, cx, cy [, style [, exstyle [, helpid]]].
// CONTROL and ICON are parsed by their own branches in Dialog, since CONTROL names its class and
// style before the rectangle and ICON may omit its size.
const ShortControl kShortControls[] = {
    {"LTEXT", 0x82, SS_LEFT | WS_GROUP, true},
    {"RTEXT", 0x82, SS_RIGHT | WS_GROUP, true},
    {"CTEXT", 0x82, SS_CENTER | WS_GROUP, true},
    {"PUSHBUTTON", 0x80, BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", 0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"PUSHBOX", 0x80, BS_PUSHBOX | WS_TABSTOP, true},
    {"GROUPBOX", 0x80, BS_GROUPBOX, true},
    {"CHECKBOX", 0x80, BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", 0x80, BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"STATE3", 0x80, BS_3STATE | WS_TABSTOP, true},
    {"AUTO3STATE", 0x80, BS_AUTO3STATE | WS_TABSTOP, true},
    {"RADIOBUTTON", 0x80, BS_RADIOBUTTON | WS_TABSTOP, true},
    {"AUTORADIOBUTTON", 0x80, BS_AUTORADIOBUTTON | WS_TABSTOP, true},
    {"EDITTEXT", 0x81, ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", 0x85, CBS_SIMPLE | WS_TABSTOP, false},
    {"LISTBOX", 0x83, LBS_NOTIFY | WS_BORDER, false},
    {"SCROLLBAR", 0x84, SBS_HORZ, false},
};

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

}  // namespace

// Works in two passes: the statements and controls are first parsed into locals, then written out
// in one go. The header needs the final style, the font and the number of controls, which are
// known only after parsing. The extended flag decides both which optional arguments are accepted
// and which of the two layouts is written.
void Parser::Dialog(const ResId& name, bool extended, const Token& at) {
    SkipMemoryOptions();
    int32_t x = static_cast<int32_t>(Number());
    ExpectComma();
    int32_t y = static_cast<int32_t>(Number());
    ExpectComma();
    int32_t cx = static_cast<int32_t>(Number());
    ExpectComma();
    int32_t cy = static_cast<int32_t>(Number());
    uint32_t helpId = 0;
    if (extended && AcceptPunct(",")) helpId = Number();

    // A copy of the script's current language. CommonOption gets a pointer to it, so a language
    // set that way applies to this resource.
    uint16_t language = m_language;
    bool styleGiven = false, hasCaption = false, hasFont = false;
    uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU, exStyle = 0;
    std::u16string caption, face;
    uint16_t pointSize = 0, weight = 0;
    uint8_t italic = 0, charset = 1;  // DEFAULT_CHARSET
    NameOrOrd menu, cls;
    while (!IsBegin()) {
        if (Peek().kind == TokKind::End) Fail("BEGIN expected");
        if (AcceptKeyword("STYLE")) {
            // Starts from 0 and not from the default above, so a STYLE statement replaces WS_POPUP
            // | WS_BORDER | WS_SYSMENU and does not add to it.
            style = Style(0);
            styleGiven = true;
        } else if (AcceptKeyword("EXSTYLE")) {
            exStyle = Style(0);
        } else if (AcceptKeyword("CAPTION")) {
            caption = String();
            hasCaption = true;
        } else if (AcceptKeyword("FONT")) {
            pointSize = static_cast<uint16_t>(Number());
            ExpectComma();
            face = String();
            // Weight, italic and character set belong to the extended layout only, and each needs
            // the one before it. Those left out keep the defaults set above.
            if (extended && AcceptPunct(",")) {
                weight = static_cast<uint16_t>(Number());
                if (AcceptPunct(",")) italic = static_cast<uint8_t>(Number());
                if (AcceptPunct(",")) charset = static_cast<uint8_t>(Number());
            }
            hasFont = true;
        } else if (AcceptKeyword("MENU")) {
            ResId m = Name();
            // A ResId with id 0 holds a name, so a nonzero id selects the ordinal form.
            menu = m.id ? Ord(m.id) : Str(m.name);
        } else if (AcceptKeyword("CLASS")) {
            if (Peek().kind == TokKind::String) {
                cls = Str(String());
            } else {
                cls = Ord(static_cast<uint16_t>(Number()));
            }
        } else if (!CommonOption(&language)) {
            Fail("dialog statement or BEGIN expected");
        }
    }
    // Decided after the loop because CAPTION and STYLE may come in either order; testing inside
    // the loop would make the result depend on which came first.
    if (hasCaption && !styleGiven) style |= WS_CAPTION;
    if (hasFont) style |= DS_SETFONT;

    std::vector<Control> controls;
    ExpectBegin();
    while (!IsEnd()) {
        // kw refers into the token list, which the parser holds as const, so it still denotes the
        // statement's keyword after Next and the IsKeyword tests below can use it.
        const Token& kw = Peek();
        if (kw.kind != TokKind::Ident) Fail("control statement expected");
        Next();
        Control c;
        // The text of a control: a string, or a number (an icon or bitmap id).
        auto text = [&]() {
            // The kind of the next token picks the form: a string or a bare name becomes text, and
            // anything else must be a number, which becomes an ordinal. In this way an icon
            // control can refer to its icon by name or by id.
            if (Peek().kind == TokKind::String) return Str(String());
            if (Peek().kind == TokKind::Ident) {
                // A name of a resource (ICON "name" written without quotes).
                std::u16string n(Peek().text.begin(), Peek().text.end());
                Next();
                return Str(n);
            }
            return Ord(static_cast<uint16_t>(Number()));
        };
        auto rect = [&]() {
            c.x = static_cast<int32_t>(Number());
            ExpectComma();
            c.y = static_cast<int32_t>(Number());
            ExpectComma();
            c.cx = static_cast<int32_t>(Number());
            ExpectComma();
            c.cy = static_cast<int32_t>(Number());
        };
        // , style [, exstyle [, helpid]] after the rectangle.
        auto tail = [&](uint32_t initial) {
            // Each argument can be given only if the one before it is, so the first missing comma
            // ends the tail and the remaining fields keep their defaults. A written style builds
            // on the initial bits: NOT WS_VISIBLE leaves WS_CHILD and the statement's own defaults
            // set.
            c.style = initial;
            if (!AcceptPunct(",")) return;
            c.style = Style(initial);
            if (!AcceptPunct(",")) return;
            c.exStyle = Style(0);
            if (extended && AcceptPunct(",")) c.helpId = Number();
        };
        if (IsKeyword(kw, "CONTROL")) {
            c.title = text();
            ExpectComma();
            c.id = Number();
            ExpectComma();
            if (Peek().kind == TokKind::String) {
                std::u16string name = String();
                uint16_t ord;
                // A predefined class becomes its ordinal even when written as a string, so
                // "Button" is stored as 0x80. Any other string is kept as the class name in its
                // own spelling.
                c.cls = PredefinedClass(name, &ord) ? Ord(ord) : Str(name);
            } else if (Peek().kind == TokKind::Ident) {
                std::u16string name(Peek().text.begin(), Peek().text.end());
                uint16_t ord;
                // Without quotes only the predefined names are accepted. The test comes before
                // Next, so the offending token is still the current one when Fail runs.
                if (!PredefinedClass(name, &ord)) Fail("window class expected");
                Next();
                c.cls = Ord(ord);
            } else {
                c.cls = Ord(static_cast<uint16_t>(Number()));
            }
            ExpectComma();
            // The style is a required argument here and stands before the rectangle, which is why
            // this branch does not use tail.
            c.style = Style(kChild);
            ExpectComma();
            rect();
            if (AcceptPunct(",")) {
                c.exStyle = Style(0);
                if (extended && AcceptPunct(",")) c.helpId = Number();
            }
        } else if (IsKeyword(kw, "ICON")) {
            c.title = text();
            ExpectComma();
            c.id = Number();
            ExpectComma();
            c.x = static_cast<int32_t>(Number());
            ExpectComma();
            c.y = static_cast<int32_t>(Number());
            c.cls = Ord(0x82);
            // Set before the optional arguments, since tail runs only when a size is given.
            // Without a size, cx and cy stay 0.
            c.style = kChild | SS_ICON;
            if (AcceptPunct(",")) {
                c.cx = static_cast<int32_t>(Number());
                ExpectComma();
                c.cy = static_cast<int32_t>(Number());
                tail(kChild | SS_ICON);
            }
        } else {
            const ShortControl* sc = nullptr;
            for (const ShortControl& s : kShortControls)
                if (IsKeyword(kw, s.keyword)) sc = &s;
            if (!sc) {
                // Next has already passed the keyword; stepping back makes it the current token
                // again before the error is raised.
                --m_pos;
                Fail("unknown control statement");
            }
            if (sc->hasText) {
                c.title = text();
                ExpectComma();
            } else {
                c.title = Str(u"");
            }
            c.id = Number();
            ExpectComma();
            rect();
            c.cls = Ord(sc->cls);
            if (sc->cls == 0x85) {
                // A combo box's kind is one value of its two low style bits,
                // not a flag: CBS_DROPDOWN or CBS_DROPDOWNLIST in the style
                // takes the place of the default CBS_SIMPLE.
                tail(kChild | (sc->style & ~static_cast<uint32_t>(CBS_SIMPLE)));
                // CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3. With no kind written the
                // low bits are 0 and become 1 here; with CBS_DROPDOWN they are 2 and stay so. Had
                // the default been left in, 1 | 2 would have given 3, a drop-down list.
                if ((c.style & 0x3) == 0) c.style |= CBS_SIMPLE;
            } else {
                tail(kChild | sc->style);
            }
        }
        // A BEGIN at this point can only open the control's creation data, because the BEGIN of
        // the control list was consumed before the loop.
        if (IsBegin()) c.data = RawData();
        controls.push_back(std::move(c));
    }
    ExpectEnd();
    // The template stores the count in 16 bits, so a larger list would be written with a wrapped
    // count.
    if (controls.size() > 0xFFFF) Fail("too many controls");

    Bytes b;
    if (extended) {
        // Version 1 and then the 0xFFFF signature, which is how a reader tells an extended
        // template from the older one, whose first four bytes are the style. The two layouts also
        // store style and extended style in opposite orders, here and in each control.
        b.Word(1);
        b.Word(0xFFFF);
        b.Dword(helpId);
        b.Dword(exStyle);
        b.Dword(style);
    } else {
        b.Dword(style);
        b.Dword(exStyle);
    }
    b.Word(static_cast<uint16_t>(controls.size()));
    // Coordinates are stored as 16-bit values; the cast keeps the low word, so -1 becomes 0xFFFF
    // and reads back as -1.
    b.Word(static_cast<uint16_t>(x));
    b.Word(static_cast<uint16_t>(y));
    b.Word(static_cast<uint16_t>(cx));
    b.Word(static_cast<uint16_t>(cy));
    menu.Write(b);
    cls.Write(b);
    b.Text(caption);
    // Tests the style bit and not hasFont, because a reader of the template goes by the bit.
    // DS_SETFONT written in STYLE without a FONT statement therefore still gets its font fields,
    // with the default values.
    if (style & DS_SETFONT) {
        b.Word(pointSize);
        if (extended) {
            b.Word(weight);
            b.Byte(italic);
            b.Byte(charset);
        }
        b.Text(face);
    }
    for (const Control& c : controls) {
        // Each control must start on a 4-byte boundary counted from the start of the template. The
        // strings before it end at any even offset, and creation data can end at an odd one.
        b.Align4();
        if (extended) {
            b.Dword(c.helpId);
            b.Dword(c.exStyle);
            b.Dword(c.style);
        } else {
            b.Dword(c.style);
            b.Dword(c.exStyle);
        }
        b.Word(static_cast<uint16_t>(c.x));
        b.Word(static_cast<uint16_t>(c.y));
        b.Word(static_cast<uint16_t>(c.cx));
        b.Word(static_cast<uint16_t>(c.cy));
        if (extended) {
            // An extended control keeps all 32 bits of its id, the older layout only the low 16:
            // -1 is written as FFFFFFFF or as FFFF.
            b.Dword(c.id);
        } else {
            b.Word(static_cast<uint16_t>(c.id));
        }
        c.cls.Write(b);
        c.title.Write(b);
        // Six bytes of creation data are announced as 6 in the extended layout and as 8 in the
        // older one.
        if (extended) {
            // DLGITEMTEMPLATEEX: the count of creation bytes that follow.
            b.Word(static_cast<uint16_t>(c.data.size()));
        } else {
            // DLGITEMTEMPLATE: a size that counts its own WORD, or 0.
            b.Word(static_cast<uint16_t>(c.data.empty() ? 0 : c.data.size() + 2));
        }
        b.Append(c.data);
    }
    ResId type;
    // 5 is RT_DIALOG.
    type.id = 5;
    Add(type, name, language, b.v, at);
}

// Writes one menu level, from its BEGIN to its END, and calls itself for each popup, whose items
// follow the popup's text directly. There is no item count in the format; a reader finds the end
// of a level by the MF_END bit on its last item.
void Parser::MenuItems(Bytes& out) {
    ExpectBegin();
    // Each item's option word is patched with MF_END once the level's last
    // item is known.
    size_t lastOption = SIZE_MAX;
    while (!IsEnd()) {
        if (Peek().kind == TokKind::End) Fail("END expected");
        bool popup = AcceptKeyword("POPUP");
        if (!popup && !AcceptKeyword("MENUITEM")) Fail("MENUITEM or POPUP expected");
        // Kept as an offset and not a pointer, since later writes can make the vector reallocate.
        // It is local to this call, so nested levels do not disturb it.
        lastOption = out.v.size();
        // A separator is a plain item with option 0, id 0 and an empty text, one word each.
        if (!popup && AcceptKeyword("SEPARATOR")) {
            out.Word(0);
            out.Word(0);
            out.Word(0);
            continue;
        }
        std::u16string text = String();
        uint32_t id = 0;
        if (!popup) {
            ExpectComma();
            id = Number();
        }
        uint16_t option = popup ? MF_POPUP : 0;
        while (true) {
            // Commas between options are optional, and so is the one before the first option. The
            // loop ends at the first token that is not an option keyword.
            AcceptComma();
            if (AcceptKeyword("CHECKED")) {
                option |= MF_CHECKED;
            } else if (AcceptKeyword("GRAYED")) {
                option |= MF_GRAYED;
            } else if (AcceptKeyword("INACTIVE")) {
                option |= MF_DISABLED;
            } else if (AcceptKeyword("HELP")) {
                option |= MF_HELP;
            } else if (AcceptKeyword("MENUBARBREAK")) {
                option |= MF_MENUBARBREAK;
            } else if (AcceptKeyword("MENUBREAK")) {
                option |= MF_MENUBREAK;
            } else {
                break;
            }
        }
        out.Word(option);
        // A popup has no id field: its text comes right after the option word. A reader relies on
        // MF_POPUP in that word to know which form it has.
        if (!popup) out.Word(static_cast<uint16_t>(id));
        out.Text(text);
        if (popup) MenuItems(out);
    }
    // Still at its starting value, so the level had no item and there is no option word to carry
    // MF_END.
    if (lastOption == SIZE_MAX) Fail("a menu level needs at least one item");
    ExpectEnd();
    // Reads the word back in the little-endian order Word used and adds the end mark. A last item
    // that is GRAYED goes from 0x0001 to 0x0081; a last popup goes from 0x0010 to 0x0090, while
    // its own items were already closed by the nested call.
    uint16_t option = static_cast<uint16_t>(out.v[lastOption] | (out.v[lastOption + 1] << 8));
    out.SetWord(lastOption, option | MF_END);
}

void Parser::Menu(const ResId& name, const Token& at) {
    SkipMemoryOptions();
    uint16_t language = m_language;
    // Consumes options until CommonOption no longer recognizes one; the work is done in the
    // condition.
    while (CommonOption(&language)) {
    }
    Bytes b;
    b.Word(0);  // MENUITEMTEMPLATEHEADER: version 0, offset 0
    b.Word(0);
    MenuItems(b);
    ResId type;
    // 4 is RT_MENU.
    type.id = 4;
    Add(type, name, language, b.v, at);
}

namespace {

// A VS_VERSIONINFO node: header, key, value, children, each part aligned to 4.
// wLength counts the node up to the end of its last child.
struct VersionNode {
    std::u16string key;
    uint16_t type = 1;  // 1 text, 0 binary
    std::vector<uint8_t> value;
    // The unit depends on type, so whoever fills a node must set value, type and valueLength
    // together; Bytes_ writes the number as it stands.
    uint16_t valueLength = 0;  // characters for text, bytes for binary
    std::vector<VersionNode> children;

    // Serializes the node and, by recursion, its children. Padding is computed from the start of
    // each node's own buffer, which holds in the final data because every child is appended at a
    // multiple of 4. For the root, 6 header bytes and a 15-character key with terminator make 38,
    // padded to 40; the 52-byte value then ends at 92, where the first child starts.
    std::vector<uint8_t> Bytes_() const {
        Bytes b;
        b.Word(0);  // wLength, patched below
        b.Word(valueLength);
        b.Word(type);
        b.Text(key);
        b.Align4();
        b.Append(value);
        for (const VersionNode& c : children) {
            b.Align4();
            b.Append(c.Bytes_());
        }
        // Patched last, when the size is known. Padding between two children is added by the
        // parent, so it counts in the parent's length and not in the child's.
        b.SetWord(0, static_cast<uint16_t>(b.v.size()));
        return b.v;
    }
};

}  // namespace

void Parser::Version(const ResId& name, const Token& at) {
    SkipMemoryOptions();
    uint16_t language = m_language;
    // The 13 fields of VS_FIXEDFILEINFO in order. Statements below overwrite single entries by
    // index, and an entry whose statement is absent keeps the value given here.
    uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, 0, 0, 0, 0, 0x3F, 0, 0x40004, 0, 0, 0, 0};
    auto fourPart = [&](uint32_t* ms, uint32_t* ls) {
        uint32_t part[4] = {0, 0, 0, 0};
        // Packs up to four numbers into two double words, 16 bits each; missing parts are 0.
        // 1,2,3,4 gives 0x00010002 and 0x00030004, while 6,1 gives 0x00060001 and 0.
        part[0] = Number();
        for (int i = 1; i < 4 && AcceptPunct(","); ++i) part[i] = Number();
        *ms = ((part[0] & 0xFFFF) << 16) | (part[1] & 0xFFFF);
        *ls = ((part[2] & 0xFFFF) << 16) | (part[3] & 0xFFFF);
    };
    while (!IsBegin()) {
        if (Peek().kind == TokKind::End) Fail("BEGIN expected");
        if (AcceptKeyword("FILEVERSION")) {
            fourPart(&fixed[2], &fixed[3]);
        } else if (AcceptKeyword("PRODUCTVERSION")) {
            fourPart(&fixed[4], &fixed[5]);
        } else if (AcceptKeyword("FILEFLAGSMASK")) {
            fixed[6] = Style(0);
        } else if (AcceptKeyword("FILEFLAGS")) {
            fixed[7] = Style(0);
        } else if (AcceptKeyword("FILEOS")) {
            fixed[8] = Style(0);
        } else if (AcceptKeyword("FILETYPE")) {
            fixed[9] = Style(0);
        } else if (AcceptKeyword("FILESUBTYPE")) {
            fixed[10] = Style(0);
        } else if (!CommonOption(&language)) {
            Fail("version statement or BEGIN expected");
        }
    }
    VersionNode root;
    root.key = u"VS_VERSION_INFO";
    root.type = 0;
    Bytes fixedBytes;
    for (uint32_t v : fixed) fixedBytes.Dword(v);
    root.value = fixedBytes.v;
    root.valueLength = static_cast<uint16_t>(root.value.size());

    // BLOCK "name" BEGIN ... END and VALUE "name", items... inside.
    std::function<void(VersionNode&)> block = [&](VersionNode& parent) {
        // Handles the body of the root and of every nested BLOCK alike. It is a std::function so
        // that the lambda can call itself by name. A child is completed before it is moved into
        // its parent, which keeps the children in script order.
        ExpectBegin();
        while (!IsEnd()) {
            if (Peek().kind == TokKind::End) Fail("END expected");
            if (AcceptKeyword("BLOCK")) {
                VersionNode n;
                n.key = String();
                n.type = 1;
                block(n);
                parent.children.push_back(std::move(n));
            } else if (AcceptKeyword("VALUE")) {
                VersionNode n;
                n.key = String();
                Bytes v;
                bool text = false, first = true;
                // Items are appended one after another without padding. VALUE "Translation",
                // 0x409, 1200 gives two words, so type 0 and a length of 4.
                while (AcceptPunct(",")) {
                    if (Peek().kind == TokKind::String) {
                        // Text values end in one terminator, counted in
                        // wValueLength (characters).
                        std::u16string s = String();
                        if (s.empty() || s.back() != 0) s.push_back(0);
                        for (char16_t c : s) v.Word(c);
                        // The first item alone decides the node's type; strings after a leading
                        // number are still written as 16-bit characters, but the value counts as
                        // binary.
                        if (first) text = true;
                    } else {
                        // Read before Number consumes the token. The L suffix is what makes an
                        // item four bytes wide instead of two.
                        bool isLong = Peek().isLong;
                        uint32_t num = Number();
                        if (isLong) {
                            v.Dword(num);
                        } else {
                            v.Word(static_cast<uint16_t>(num));
                        }
                    }
                    first = false;
                }
                n.type = text ? 1 : 0;
                n.value = v.v;
                // The text "abc" is stored as four characters with its terminator: a length of 4
                // for 8 bytes of data.
                n.valueLength = static_cast<uint16_t>(text ? v.v.size() / 2 : v.v.size());
                parent.children.push_back(std::move(n));
            } else {
                Fail("BLOCK or VALUE expected");
            }
        }
        ExpectEnd();
    };
    block(root);
    std::vector<uint8_t> data = root.Bytes_();
    // The length fields are 16 bits wide. The root contains every child, so this one check also
    // covers the casts made for the inner nodes.
    if (data.size() > 0xFFFF) Fail("version information over 64 KB");
    ResId type;
    // 16 is RT_VERSION.
    type.id = 16;
    Add(type, name, language, std::move(data), at);
}

}  // namespace qrc
