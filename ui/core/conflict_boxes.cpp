// The pages' message boxes: ShowMessageById, and the conflict messages shown
// after a change of paper or paper type, over the texts and lists of
// conflict_messages.cpp.
#include "conflict_messages.h"
#include "model_data.h"

namespace {

// Puts the conflict texts and other language-module strings into message boxes. The two Report
// functions with parameters build their lists from the devmode and the previous values, and return
// 0 without a box when the lists are empty. Otherwise ShowConflictMessage picks one message and
// settles the caption, and a Compose function formats the text and shows it. The result of
// MessageBoxW is passed back unchanged to the caller.
constexpr int kTextMax = 255;
constexpr int kCaptionMax = 63;

// The given caption, or the language module's string captionId.
void TakeCaption(LPCWSTR pszCaption, UINT idCaption, HMODULE hLang, LPWSTR pszOut) {
    pszOut[0] = 0;
    if (pszCaption != nullptr) {
        lstrcpynW(pszOut, pszCaption, kCaptionMax + 1);
    } else {
        LoadStringW(hLang, idCaption, pszOut, kCaptionMax + 1);
    }
}

}  // namespace

// Both buffers start zeroed, so a string id that the module lacks gives an empty text or caption,
// and the box still appears.
INT ShowMessageById(HWND hwnd, UINT idText, LPCWSTR pszCaption, UINT idCaption, UINT uStyle, HMODULE hLang) {
    WCHAR szText[kTextMax + 1] = {};
    WCHAR szCaption[kCaptionMax + 1] = {};
    LoadStringW(hLang, idText, szText, kTextMax + 1);
    TakeCaption(pszCaption, idCaption, hLang, szCaption);
    return MessageBoxW(hwnd, szText, szCaption, uStyle);
}

INT ComposeChangeMessage(HWND hwnd, UINT uStyle, INT nSubject, LPCWSTR pszCaption, HMODULE hLang,
                         const CHANGEITEM* pList) {
    WCHAR szText[CONFLICT_MESSAGE_MAX + 1] = {};
    FormatChangeMessage(hLang, nSubject, pList, szText, CONFLICT_MESSAGE_MAX + 1);
    return MessageBoxW(hwnd, szText, pszCaption, uStyle);
}

INT ComposeDisableMessage(HWND hwnd, UINT uStyle, INT nSubject, LPCWSTR pszCaption, HMODULE hLang, const SHORT* pList) {
    WCHAR szText[CONFLICT_MESSAGE_MAX + 1] = {};
    FormatDisableMessage(hLang, nSubject, pList, szText, CONFLICT_MESSAGE_MAX + 1);
    return MessageBoxW(hwnd, szText, pszCaption, uStyle);
}

// The counts alone decide which message is shown; the lists are read up to their -1 entry. With
// counts 1 and 1 the user sees only the change message.
INT ShowConflictMessage(LPCWSTR pszCaption, HWND hwnd, UINT uStyle, SHORT cChange, SHORT cDisable, UINT idCaption,
                        INT nSubject, HMODULE hLang, const CHANGEITEM* pChange, const SHORT* pDisable) {
    const INT nWhich = ChooseConflictMessage(cChange, cDisable);
    if (nWhich == 0) {
        return 0;
    }
    WCHAR szCaption[kCaptionMax + 1] = {};
    TakeCaption(pszCaption, idCaption, hLang, szCaption);
    return nWhich == 1 ? ComposeChangeMessage(hwnd, uStyle, nSubject, szCaption, hLang, pChange)
                       : ComposeDisableMessage(hwnd, uStyle, nSubject, szCaption, hLang, pDisable);
}

INT ReportPaperChangeConflicts(HWND hwnd, INT nSubject, LPCWSTR pszCaption, UINT idCaption, UINT uStyle, HMODULE hLang,
                               const DRVDEVMODE* pdm, const WORD* pwPrevious, const MODELDATA* pModel) {
    CHANGEITEM list[CHANGELIST_MAX];
    // Without a model the rules are asked with version 0.
    const INT c = BuildPaperChangeList(pdm, pwPrevious, pModel != nullptr ? pModel->hdr.dwVersion : 0, list);
    if (c < 1) {
        return 0;
    }
    // A paper change has no disable list, so the count 0 and the null pointer go together: with c
    // at 1 or more the null list is never read.
    return ShowConflictMessage(pszCaption, hwnd, uStyle, static_cast<SHORT>(c), 0, idCaption, nSubject, hLang, list,
                               nullptr);
}

INT ReportSourceMediaConflicts(HWND hwnd, INT nSubject, LPCWSTR pszCaption, UINT idCaption, UINT uStyle, HMODULE hLang,
                               const DRVDEVMODE* pdm, const WORD* pwPrevious) {
    CHANGEITEM change[CHANGELIST_MAX];
    SHORT disable[DISABLELIST_MAX];
    INT cChange = 0, cDisable = 0;
    BuildSourceMediaLists(pdm, pwPrevious, change, &cChange, disable, &cDisable);
    // One non-empty list is enough to go on; the choice between them is left to
    // ShowConflictMessage.
    if (cChange < 1 && cDisable < 1) {
        return 0;
    }
    return ShowConflictMessage(pszCaption, hwnd, uStyle, static_cast<SHORT>(cChange), static_cast<SHORT>(cDisable),
                               idCaption, nSubject, hLang, change, disable);
}

INT ReportSourceChangeConflicts() { return 0; }
