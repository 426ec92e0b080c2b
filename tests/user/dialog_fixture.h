// The test dialog (IDD_OPTIONS of qtuserdlg) with a dialog procedure that
// logs what it hears and remembers what it saw at each notification, as a
// page's procedure would look at its controls.
#pragma once

#include <gtest/gtest.h>

#include <quillctl/user.h>
#include <windows.h>

#include <string>
#include <vector>

#include "message_log.h"
#include "system_root.h"
#include "userdlg.h"

struct DialogSeen {
    UINT collateAtClick = 99;
    int paperAtSelChange = -2;
    bool refillPaperAtSelChange = false;  // the handler refills the combo, as the pages' lists do
    HWND helpItem = nullptr;
    int helpId = 0;
    HWND contextFrom = nullptr;
    int messageBoxAnswer = 0;
    int measuredBeforeInit = 0;
    bool initDone = false;
    std::vector<UINT> scrollCodes;
    std::vector<int> scrollPos;
    HMENU contextMenu = nullptr;
    HWND endOuterFromBox = nullptr;
};

inline DialogSeen& Seen() {
    static DialogSeen s;
    return s;
}

// Which WM_COMMAND notifications the log holds, as "dlg:WM_COMMAND(id,code)".
inline std::vector<std::string> Commands() { return msglog::Only({WM_COMMAND}); }
inline std::string Cmd(int id, int code) {
    return "dlg:WM_COMMAND(" + std::to_string(id) + "," + std::to_string(code) + ")";
}

INT_PTR CALLBACK OptionsProc(HWND h, UINT m, WPARAM wp, LPARAM lp);

class DialogTest : public SystemRootTest {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND Open();  // modeless, shown
    HWND Item(int id) { return GetDlgItem(m_dlg, id); }
    HMODULE m_mod = nullptr;
    HWND m_dlg = nullptr;
};
