// quill properties: opens a printer's document sheet (or with --device its
// device sheet) through the spooler as an application does, works it through
// the scripted user (the dialogs its buttons open among it), writes a picture
// of each page, presses OK or Cancel and prints what changed in the devmode
// and in the printer data; with --save the devmode becomes the printer's.
#include <commctrl.h>
#include <prsht.h>
#include <quillctl/user.h>
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "command.h"
#include "devmode.h"
#include "ui_language.h"

namespace {

// The length -1 makes both calls count the terminator, which the resize then cuts off: "ab" gives
// cb 3 and a string of 2. A null pointer gives "", and so does a failed conversion, whose one
// placeholder byte is cut off in the same way.
std::string Narrow(const char16_t* s) {
    if (s == nullptr) return "";
    int cb = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(cb > 0 ? static_cast<size_t>(cb) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), cb, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::u16string Wide(const std::string& s) {
    // UTF-8 never needs more UTF-16 units than it has bytes, so this size is enough. The extra
    // element takes the terminator, which the call does not write because it is given the length
    // without it.
    std::vector<WCHAR> w(s.size() + 1);
    int cch =
        MultiByteToWideChar(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()));
    w[cch > 0 ? cch : 0] = 0;
    return w.data();
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// One scripted action: its verb and the rest of its words.
struct Action {
    std::string verb;
    // Depending on the verb this may instead be a page, a picture's file name, a key, an answer,
    // or what closes a dialog.
    std::string target;  // a control id or its text
    std::string value;   // what to type, choose or check
};

// Checks the form of the script before a printer is opened: known verbs, closed quotes and a
// target where one is needed. For example, type "User name" "A B" becomes the verb type, the
// target User name and the value A B. Whether opens and closes pair up is left to RunActions, and
// the numbers of a drag to RunAction.
bool ParseActions(const std::string& script, std::vector<Action>* pActions, std::string* pError) {
    size_t start = 0;
    // The last piece sets start to size + 1, which ends the loop. An empty script or a trailing
    // ';' yields one empty piece, which is skipped.
    while (start <= script.size()) {
        size_t end = script.find(';', start);
        std::string one = Trim(script.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? script.size() + 1 : end + 1;
        if (one.empty()) continue;
        Action a;
        size_t sp = one.find(' ');
        a.verb = one.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : Trim(one.substr(sp + 1));
        // The target is one word, or a text in double quotes.
        if (!rest.empty() && rest[0] == '"') {
            size_t q = rest.find('"', 1);
            if (q == std::string::npos) {
                *pError = "unclosed quote in '" + one + "'";
                return false;
            }
            a.target = rest.substr(1, q - 1);
            a.value = Trim(rest.substr(q + 1));
        } else {
            size_t sp2 = rest.find(' ');
            a.target = rest.substr(0, sp2);
            a.value = sp2 == std::string::npos ? "" : Trim(rest.substr(sp2 + 1));
        }
        // The value was trimmed before its quotes come off, so spaces inside the quotes survive.
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (a.value.size() >= 2 && a.value.front() == '"' && a.value.back() == '"') {
            a.value = a.value.substr(1, a.value.size() - 2);
        }
        // A new verb has to be added here, in the message below and in RunAction, or in RunActions
        // if it spans other actions as open and close do.
        static const char* const kVerbs[] = {"click", "check", "uncheck", "choose", "type",   "tab", "page",
                                             "key",   "open",  "close",   "png",    "answer", "drag"};
        bool known = false;
        for (const char* v : kVerbs) known = known || a.verb == v;
        if (!known) {
            *pError = "unknown action '" + a.verb +
                      "' (click, check, uncheck, choose, type, tab, page, key, open, close, png, answer, drag)";
            return false;
        }
        if (a.verb != "tab" && a.target.empty()) {
            *pError = "action '" + a.verb + "' needs a control, a page or a key";
            return false;
        }
        pActions->push_back(a);
    }
    return true;
}

// Digits alone count, so "-1" and "" are texts. A control or page whose label is all digits is
// therefore taken as an id or a page number.
bool IsNumber(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// A control of the current page (or of the open dialog) by id or by its text.
HWND FindControl(HWND hSheet, const std::string& target) {
    // The page is searched before the sheet around it, so a page's control wins over one of the
    // frame with the same id or text, and the frame's own buttons are still found by the second
    // search.
    HWND hPage = PropSheet_GetCurrentPageHwnd(hSheet);
    if (hPage == nullptr) hPage = hSheet;  // a dialog a page button opened
    if (IsNumber(target)) {
        HWND h = GetDlgItem(hPage, std::stoi(target));
        return h != nullptr ? h : GetDlgItem(hSheet, std::stoi(target));
    }
    std::u16string text = Wide(target);
    HWND h = QuillUserFind(hPage, nullptr, -1, text.c_str());
    return h != nullptr ? h : QuillUserFind(hSheet, nullptr, -1, text.c_str());
}

bool ShowPage(HWND hSheet, const std::string& page, std::string* pError) {
    std::vector<std::u16string> names = QuillUserTabTexts(hSheet);
    HWND hTabs = QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr);
    std::u16string name;
    // Pages count from 1, so "2" picks names[1] and "0" is refused before n - 1 could wrap. The
    // number is turned into the tab's label, and both forms then go through the same pick.
    if (IsNumber(page)) {
        size_t n = std::stoul(page);
        if (n < 1 || n > names.size()) {
            *pError = "no page " + page + " (the sheet has " + std::to_string(names.size()) + ")";
            return false;
        }
        name = names[n - 1];
    } else {
        name = Wide(page);
    }
    if (!QuillUserPick(hTabs, name.c_str())) {
        *pError = "no page named '" + page + "'";
        return false;
    }
    return true;
}

// Returns 0 for an unknown name, which works as a marker because no virtual key has that code.
// Names must match exactly, in lower case.
UINT KeyOf(const std::string& name) {
    static const std::map<std::string, UINT> kKeys = {
        {"enter", VK_RETURN}, {"esc", VK_ESCAPE},    {"space", VK_SPACE},   {"up", VK_UP}, {"down", VK_DOWN},
        {"left", VK_LEFT},    {"right", VK_RIGHT},   {"tab", VK_TAB},       {"f1", VK_F1}, {"home", VK_HOME},
        {"end", VK_END},      {"delete", VK_DELETE}, {"backspace", VK_BACK}};
    auto it = kKeys.find(name);
    return it == kKeys.end() ? 0 : it->second;
}

// Ends a dialog as a person would: ok clicks its OK button (or presses
// Enter for the default button), cancel its Cancel button (or presses Esc),
// anything else clicks that control.
bool CloseDialog(HWND hDlg, const std::string& target, std::string* pError) {
    const bool ok = target == "ok" || target == "OK";
    const bool cancel = target == "cancel" || target == "Cancel";
    // OK and Cancel are looked up by id and not by label, so they are found whatever the language
    // of the dialog.
    HWND hButton = ok ? GetDlgItem(hDlg, IDOK) : cancel ? GetDlgItem(hDlg, IDCANCEL) : FindControl(hDlg, target);
    if (hButton != nullptr) return QuillUserClick(hButton);
    if (ok || cancel) return QuillUserKey(ok ? VK_RETURN : VK_ESCAPE, 0);
    *pError = "no button '" + target + "' to close the dialog with";
    // Esc is pressed even though the action has failed: a modal dialog left open would keep the
    // click that opened it from returning.
    QuillUserKey(VK_ESCAPE, 0);
    return false;
}

// The answer to the next message box: ok, cancel, yes, no or a button id.
int AnswerOf(const std::string& name) {
    static const std::map<std::string, int> kAnswers = {
        {"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};
    auto it = kAnswers.find(name);
    if (it != kAnswers.end()) return it->second;
    // 0 stands for no answer, so RunAction refuses an unknown word and the number 0 alike.
    return IsNumber(name) ? std::stoi(name) : 0;
}

// Verbs that need no control are dealt with first and return. From the FindControl call on, the
// target has to name a control that exists and is enabled.
bool RunAction(HWND hSheet, const Action& a, std::string* pError) {
    if (a.verb == "page") return ShowPage(hSheet, a.target, pError);
    if (a.verb == "png") {
        // Takes the active window and not hSheet, so inside an open dialog the picture is of
        // whatever is in front.
        if (!QuillUserCapture(QuillUserActive(), a.target.c_str())) {
            *pError = "the picture '" + a.target + "' was not written";
            return false;
        }
        return true;
    }
    if (a.verb == "answer") {
        const int id = AnswerOf(a.target);
        if (id == 0) {
            *pError = "answer takes ok, cancel, yes, no or a button id";
            return false;
        }
        // This only prepares the reply, so in a script the answer has to stand before the action
        // that brings up the message box.
        QuillUserAnswerMessageBox(id);
        return true;
    }
    if (a.verb == "tab") return QuillUserKey(VK_TAB, 0);
    if (a.verb == "key") {
        UINT vk = KeyOf(a.target);
        if (vk == 0) {
            *pError = "unknown key '" + a.target + "'";
            return false;
        }
        return QuillUserKey(vk, 0);
    }
    HWND h = FindControl(hSheet, a.target);
    if (h == nullptr) {
        *pError = "no control '" + a.target + "' on the current page";
        return false;
    }
    if (!IsWindowEnabled(h)) {
        *pError = "the control '" + a.target + "' is disabled";
        return false;
    }
    bool ok = false;
    if (a.verb == "drag") {
        // From (x0, y0) by the mouse to (x1, y1), in the control's client pixels.
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        char extra = 0;
        // The final %c matches only if something follows the fourth number. "1 2 3 4" gives 4, "1
        // 2 3 4 x" gives 5 and "1 2 3" gives 3, so exactly 4 means four numbers and no more.
        if (sscanf(a.value.c_str(), "%d %d %d %d %c", &x0, &y0, &x1, &y1, &extra) != 4) {
            *pError = "drag takes a control and four numbers: X0 Y0 X1 Y1";
            return false;
        }
        return QuillUserDrag(h, x0, y0, x1, y1);
    }
    if (a.verb == "click") ok = QuillUserClick(h);
    if (a.verb == "check") ok = QuillUserCheck(h, BST_CHECKED);
    if (a.verb == "uncheck") ok = QuillUserCheck(h, BST_UNCHECKED);
    if (a.verb == "choose") ok = QuillUserPick(h, Wide(a.value).c_str());
    if (a.verb == "type") {
        // QuillUserType is given no window, so the click has to put the focus into the control
        // first.
        QuillUserClick(h);
        // What is there is typed over (in a combo box, its edit field has the focus).
        HWND hFocus = GetFocus();
        // Selects the whole text so that the typing replaces it. The focused window is used if it
        // is the control or lies inside it, otherwise the control itself.
        SendMessageW(hFocus != nullptr && (hFocus == h || IsChild(h, hFocus)) ? hFocus : h, EM_SETSEL, 0, -1);
        ok = QuillUserType(Wide(a.value).c_str());
    }
    if (!ok) *pError = a.verb + " '" + a.target + "' did not work";
    return ok;
}

// Replaces the first "%d" as plain text, so "p-%d.png" with 3 gives "p-3.png" and other percent
// signs stay as they are. Without "%d" the same path comes back for each page.
std::string PicturePath(const std::string& pattern, int n) {
    size_t at = pattern.find("%d");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

// The printer's data values by name.
std::map<std::u16string, std::vector<BYTE>> PrinterData(HANDLE hPrinter) {
    std::map<std::u16string, std::vector<BYTE>> values;
    DWORD cb = 0, n = 0;
    // The first call only asks for the size. No values, or a failed read below, both give an empty
    // map.
    EnumPrinterDataExW(hPrinter, u"PrinterDriverData", nullptr, 0, &cb, &n);
    if (cb == 0) return values;
    std::vector<BYTE> buf(cb);
    if (EnumPrinterDataExW(hPrinter, u"PrinterDriverData", buf.data(), cb, &cb, &n) != ERROR_SUCCESS) return values;
    const auto* p = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buf.data());
    for (DWORD i = 0; i < n; ++i) {
        // The bytes are copied because names and data point into buf, which is gone after the
        // return.
        values[p[i].pValueName] = std::vector<BYTE>(p[i].pData, p[i].pData + p[i].cbData);
    }
    return values;
}

// The map does not keep the values' types, so whatever is four bytes long is shown as a number and
// the rest by size.
std::string Describe(const std::vector<BYTE>& v) {
    if (v.size() == 4) {
        DWORD d;
        memcpy(&d, v.data(), 4);
        return std::to_string(d);
    }
    return std::to_string(v.size()) + " bytes";
}

// The devmode's differences: the public fields by name, the private part by offset.
void PrintDevmodeChanges(const DRVDEVMODE& before, const DRVDEVMODE& after) {
    struct Field {
        const char* name;
        size_t offset, size;
    };
    // A public field is reported only if it has a row here (the form name is compared separately
    // below). A size may not exceed 4, since the values are copied into DWORDs.
    static const Field kFields[] = {
        {"dmOrientation", offsetof(DEVMODEW, dmOrientation), 2},
        {"dmPaperSize", offsetof(DEVMODEW, dmPaperSize), 2},
        {"dmPaperLength", offsetof(DEVMODEW, dmPaperLength), 2},
        {"dmPaperWidth", offsetof(DEVMODEW, dmPaperWidth), 2},
        {"dmScale", offsetof(DEVMODEW, dmScale), 2},
        {"dmCopies", offsetof(DEVMODEW, dmCopies), 2},
        {"dmDefaultSource", offsetof(DEVMODEW, dmDefaultSource), 2},
        {"dmPrintQuality", offsetof(DEVMODEW, dmPrintQuality), 2},
        {"dmDuplex", offsetof(DEVMODEW, dmDuplex), 2},
        {"dmYResolution", offsetof(DEVMODEW, dmYResolution), 2},
        {"dmCollate", offsetof(DEVMODEW, dmCollate), 2},
        {"dmFields", offsetof(DEVMODEW, dmFields), 4},
        {"dmNup", offsetof(DEVMODEW, dmNup), 4},
        {"dmMediaType", offsetof(DEVMODEW, dmMediaType), 4},
    };
    // The offsets are those of DEVMODEW but are counted from the start of DRVDEVMODE, so dm has to
    // stay its first member.
    const BYTE* a = reinterpret_cast<const BYTE*>(&before);
    const BYTE* b = reinterpret_cast<const BYTE*>(&after);
    int changes = 0;
    for (const Field& f : kFields) {
        if (memcmp(a + f.offset, b + f.offset, f.size) != 0) {
            // Zeroed first because a two-byte field fills only the low half on a little-endian
            // machine; a change of dmOrientation from 1 to 2 then prints as 1 -> 2.
            DWORD x = 0, y = 0;
            memcpy(&x, a + f.offset, f.size);
            memcpy(&y, b + f.offset, f.size);
            printf("  %s: %u -> %u\n", f.name, x, y);
            ++changes;
        }
    }
    if (lstrcmpW(before.dm.dmFormName, after.dm.dmFormName) != 0) {
        printf("  dmFormName: %s -> %s\n", Narrow(before.dm.dmFormName).c_str(), Narrow(after.dm.dmFormName).c_str());
        ++changes;
    }
    // The private part, as runs of changed bytes.
    for (size_t i = sizeof(DEVMODEW); i < sizeof(DRVDEVMODE);) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < sizeof(DRVDEVMODE) && a[j] != b[j]) ++j;
        printf("  private bytes %zu..%zu changed\n", i, j - 1);
        ++changes;
        i = j;
    }
    if (changes == 0) printf("  (nothing)\n");
}

// The pass over after finds added and changed values, the one over before finds those removed. The
// contents decide what counts as a change, so an eight-byte value with other bytes prints as "8
// bytes -> 8 bytes".
void PrintDataChanges(const std::map<std::u16string, std::vector<BYTE>>& before,
                      const std::map<std::u16string, std::vector<BYTE>>& after) {
    int changes = 0;
    for (const auto& [name, value] : after) {
        auto it = before.find(name);
        if (it == before.end()) {
            printf("  %s: added (%s)\n", Narrow(name.c_str()).c_str(), Describe(value).c_str());
            ++changes;
        } else if (it->second != value) {
            printf("  %s: %s -> %s\n", Narrow(name.c_str()).c_str(), Describe(it->second).c_str(),
                   Describe(value).c_str());
            ++changes;
        }
    }
    for (const auto& [name, value] : before) {
        if (after.find(name) == after.end()) {
            printf("  %s: removed\n", Narrow(name.c_str()).c_str());
            ++changes;
        }
    }
    if (changes == 0) printf("  (nothing)\n");
}

// The devmode as the printer's own default, which the next print starts from.
bool SaveDefaultDevmode(HANDLE hPrinter, DRVDEVMODE* pdm, std::string* pError) {
    DWORD cb = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &cb);
    std::vector<BYTE> buf(cb);
    if (cb == 0 || !GetPrinterW(hPrinter, 2, buf.data(), cb, &cb)) {
        *pError = "the printer's information cannot be read (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // This copies the structure but not its strings, which still lie in buf, so buf must live
    // until SetPrinterW has returned.
    PRINTER_INFO_2W info = *reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    info.pDevMode = &pdm->dm;
    if (!SetPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(&info), 0)) {
        *pError = "the devmode cannot be saved for the printer (error " + std::to_string(GetLastError()) +
                  "; it takes administer rights)";
        return false;
    }
    return true;
}

void Usage() {
    // fputs does no formatting, so the %d in the text is printed as it stands.
    fputs("usage: quill properties --printer NAME [--device] [--do \"ACTION; ...\"] [--png PAGE-%d.png]\n"
          "                        [--ok|--cancel] [--save] [--lang ja|en] [--user]\n"
          "actions: page NAME|N, click CONTROL, check CONTROL, uncheck CONTROL, choose CONTROL TEXT,\n"
          "         type CONTROL TEXT, tab, key KEY, png FILE (the active window), answer ok|cancel|ID\n"
          "         (the next message box), drag CONTROL X0 Y0 X1 Y1 (the mouse, in its client pixels),\n"
          "         open CONTROL [TEXT] ... close ok|cancel|CONTROL (the actions between run in the dialog\n"
          "         the button, or the list's choice TEXT, opens); CONTROL: a control id or its text\n"
          "--save: after OK the devmode becomes the printer's default devmode (administer rights)\n",
          stderr);
}

// Shared by Run and the callback that works the sheet. Run fills in actions, png and ok
// beforehand; WorkSheet leaves error, pictures and pages for the report. Empty pages serve as a
// sign that the sheet never came up, and a non-empty error turns OK into Cancel.
struct Session {
    std::vector<Action> actions;
    std::string png;
    bool ok = true;
    std::string error;
    int pictures = 0;
    std::vector<std::u16string> pages;
};

// Runs actions [first, last) in the window (the sheet or an open dialog).
// "open CONTROL [TEXT]" clicks a button (or picks TEXT in a list) whose modal
// dialog takes the actions up to its "close BUTTON"; FALSE with the reason
// when one fails.
bool RunActions(HWND hWindow, const std::vector<Action>& actions, size_t first, size_t last, std::string* pError) {
    for (size_t i = first; i < last; ++i) {
        const Action& a = actions[i];
        // A close that belongs to an open is skipped together with its block, so one met here has
        // no partner.
        if (a.verb == "close") {
            *pError = "'close' without an 'open'";
            return false;
        }
        if (a.verb != "open") {
            if (!RunAction(hWindow, a, pError)) return false;
            continue;
        }
        // Finds the matching close by counting nested opens. In "open A; open B; close ok; close
        // ok" the depth goes 1, 2, 1, 0, so the first open pairs with the last close and the inner
        // pair is left to the recursive call.
        size_t end = i + 1;
        for (int depth = 1; end < last; ++end) {
            if (actions[end].verb == "open") ++depth;
            if (actions[end].verb == "close" && --depth == 0) break;
        }
        if (end >= last) {
            *pError = "'open " + a.target + "' without its 'close'";
            return false;
        }
        HWND hButton = FindControl(hWindow, a.target);
        if (hButton == nullptr || !IsWindowEnabled(hButton)) {
            *pError = "no enabled control '" + a.target + "' to open a dialog with";
            return false;
        }
        // Carries the block into the callback and its outcome back out. The range first..last
        // leaves out both the open and its close.
        struct Inner {
            const std::vector<Action>* actions;
            size_t first, last;
            std::string closeWith, error;
            bool ran;
        } inner{&actions, i + 1, end, actions[end].target, "", false};
        // Has to be set up before the click or pick below, since a modal dialog keeps that call
        // from returning until it is closed. The dialog's actions therefore run inside the call,
        // while inner is still alive on this stack frame.
        QuillUserWhenModal([&inner](HWND hDlg) {
            inner.ran = true;
            if (!RunActions(hDlg, *inner.actions, inner.first, inner.last, &inner.error)) {
                // Esc gets rid of the dialog after a failed action, so that the outer call returns
                // and the error can travel up to the sheet.
                QuillUserKey(VK_ESCAPE, 0);
                return;
            }
            CloseDialog(hDlg, inner.closeWith, &inner.error);
        });
        // A list whose choice opens the dialog is picked from, a button clicked.
        WCHAR szClass[32] = {};
        GetClassNameW(hButton, szClass, 32);
        // Picking needs both a TEXT and a combo box; for other controls the TEXT is ignored and
        // the control is clicked.
        if (!a.value.empty() && lstrcmpiW(szClass, u"ComboBox") == 0) {
            QuillUserPick(hButton, Wide(a.value).c_str());
        } else {
            QuillUserClick(hButton);
        }
        // The call has returned by now, so a flag still false means that no dialog came up.
        if (!inner.ran) {
            *pError = "'" + a.target + "' opened no dialog";
            return false;
        }
        if (!inner.error.empty()) {
            *pError = inner.error;
            return false;
        }
        // Leaves i on the close; the loop's own step then moves past it.
        i = end;
    }
    return true;
}

// Runs as a callback while the sheet is open: the script first, then the pictures, and last the
// button that ends the sheet. The button has to come last because the window goes away with it.
void WorkSheet(HWND hSheet, Session* s) {
    s->pages = QuillUserTabTexts(hSheet);
    RunActions(hSheet, s->actions, 0, s->actions.size(), &s->error);
    // Pictures are taken after the script, so they show the settings it made, and are left out if
    // it failed.
    if (!s->png.empty() && s->error.empty()) {
        HWND hTabs = QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr);
        // Remembered because the loop turns to each page in turn; afterwards the page the script
        // had ended on is shown again.
        const int current = TabCtrl_GetCurSel(hTabs);
        for (size_t i = 0; i < s->pages.size(); ++i) {
            QuillUserPick(hTabs, s->pages[i].c_str());
            // Pages are numbered from 1 in the file names. A picture that fails is just not
            // counted, which the report shows.
            if (QuillUserCapture(hSheet, PicturePath(s->png, static_cast<int>(i + 1)).c_str())) ++s->pictures;
        }
        if (current >= 0 && static_cast<size_t>(current) < s->pages.size()) {
            QuillUserPick(hTabs, s->pages[current].c_str());
        }
    }
    // An error overrides --ok, so settings from a script that stopped halfway are cancelled and
    // not applied.
    const bool ok = s->ok && s->error.empty();
    QuillUserClick(QuillUserFind(hSheet, u"Button", ok ? IDOK : IDCANCEL, nullptr));
}

// Takes stock of devmode and printer data, lets the sheet be worked, takes stock again and prints
// the differences. Bad arguments and script errors of form are reported before the printer is
// opened.
int Run(const std::vector<std::string>& args) {
    std::string printer, script, lang;
    Session s;
    bool device = false, userRights = false, save = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Guards the options that take a value; one standing last without its value falls through
        // to the usage text.
        const bool more = i + 1 < args.size();
        if (a == "--printer" && more)
            printer = args[++i];
        else if (a == "--do" && more)
            script = args[++i];
        else if (a == "--png" && more)
            s.png = args[++i];
        else if (a == "--lang" && more)
            lang = args[++i];
        else if (a == "--device")
            device = true;
        else if (a == "--ok")
            s.ok = true;
        else if (a == "--cancel")
            s.ok = false;
        else if (a == "--user")
            userRights = true;
        else if (a == "--save")
            save = true;
        else {
            Usage();
            return 2;
        }
    }
    if (printer.empty()) {
        Usage();
        return 2;
    }
    std::string error;
    if (!ParseActions(script, &s.actions, &error)) return QuillFail("properties: %s", error.c_str());
    UiLanguage language;
    if (!lang.empty() && !language.Set(lang)) return QuillFail("properties: --lang takes ja or en");

    std::u16string name = Wide(printer);
    HANDLE hPrinter = nullptr;
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    // Administer access is tried first, with plain use access as the fallback. --user skips the
    // first attempt, so the sheet can be seen as someone without those rights gets it.
    if (userRights || !OpenPrinterW(name.data(), &hPrinter, &defaults)) {
        defaults.DesiredAccess = PRINTER_ACCESS_USE;
        if (!OpenPrinterW(name.data(), &hPrinter, &defaults))
            return QuillFail("properties: no printer named '%s' (error %u)", printer.c_str(), GetLastError());
    }
    const bool admin = defaults.DesiredAccess == PRINTER_ALL_ACCESS;
    const auto dataBefore = PrinterData(hPrinter);

    static DRVDEVMODE before, after;
    memset(&before, 0, sizeof before);
    // Without DM_IN_PROMPT no sheet appears; the call just fills in the current settings.
    LONG got = DocumentPropertiesW(nullptr, hPrinter, name.data(), &before.dm, nullptr, DM_OUT_BUFFER);
    if (got != IDOK) {
        ClosePrinter(hPrinter);
        return QuillFail("properties: the settings of '%s' cannot be read (%d)", printer.c_str(), got);
    }
    // Starts out equal, so whatever the sheet does not write does not show up as a change.
    after = before;

    // Set before the sheet is opened, because the calls below do not return until it is closed. s
    // is captured by reference and holds the results afterwards.
    QuillUserWhenModal([&s](HWND hSheet) { WorkSheet(hSheet, &s); });
    LONG r;
    if (device) {
        // PrinterProperties returns a BOOL, mapped here to the codes of DocumentPropertiesW so
        // that the tests on r below fit both sheets.
        r = PrinterProperties(nullptr, hPrinter) ? IDOK : -1;
    } else {
        // The sheet starts from before and writes its result to after, which keeps the two apart
        // for the comparison.
        r = DocumentPropertiesW(nullptr, hPrinter, name.data(), &after.dm, &before.dm,
                                DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    }
    std::string saveError;
    // Saving applies only to a document sheet closed with OK. If it fails, the command ends here
    // without printing the report.
    if (save && !device && r == IDOK && !SaveDefaultDevmode(hPrinter, &after, &saveError)) {
        ClosePrinter(hPrinter);
        return QuillFail("properties: %s", saveError.c_str());
    }
    const auto dataAfter = PrinterData(hPrinter);
    ClosePrinter(hPrinter);
    // A negative result counts as "did not open" only if no pages were recorded; otherwise the
    // sheet was there and the report goes on.
    if (r < 0 && s.pages.empty()) return QuillFail("properties: the sheet of '%s' did not open", printer.c_str());

    printf("%s sheet of '%s' (%s rights): pages", device ? "device" : "document", printer.c_str(),
           admin ? "administer" : "user");
    for (const auto& p : s.pages) printf(" [%s]", Narrow(p.c_str()).c_str());
    printf("\n");
    if (!s.png.empty()) printf("pictures: %d written (%s)\n", s.pictures, s.png.c_str());
    printf("closed with %s\n", (s.ok && s.error.empty()) ? "OK" : "Cancel");
    if (save && !device && r == IDOK) printf("saved as the printer's default devmode\n");
    if (!device) {
        printf("devmode changes:\n");
        // Unless the sheet ended with OK, before is compared with itself, so "(nothing)" is
        // printed.
        PrintDevmodeChanges(before, r == IDOK ? after : before);
    }
    printf("printer data changes:\n");
    PrintDataChanges(dataBefore, dataAfter);
    // What the person was told on the way.
    const int boxes = QuillUserMessageBoxCount();
    for (int k = 0; k < boxes; ++k) {
        char16_t text[1024] = {}, caption[256] = {};
        UINT type = 0;
        if (!QuillUserMessageBoxInfo(k, text, 1024, caption, 256, &type)) continue;
        std::string line = Narrow(text);
        // Line breaks become spaces, so that each message box takes a single line of output.
        for (char& c : line) c = c == '\n' || c == '\r' ? ' ' : c;
        printf("message box [%s]: %s\n", Narrow(caption).c_str(), line.c_str());
    }
    // Comes after the whole report, so a failed script still shows its pages, changes and message
    // boxes.
    if (!s.error.empty()) return QuillFail("properties: %s; the sheet was cancelled", s.error.c_str());
    return 0;
}

QuillCommand cmd("properties", "open a printer's document or device sheet, work it and show what changed", Run);

}  // namespace
