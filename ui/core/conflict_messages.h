// The conflict messages the basic and paper pages show when a change of paper
// or paper type forces other settings to change: the change and disable lists,
// and their texts in their fixed frames. Plain functions over the devmode and
// the language module; the pages show the texts in their message boxes.
#pragma once

#include <windows.h>

#include "devmode.h"

// A change list entry: a feature and the value it changes to, both string ids;
// a list ends with an entry whose feature is -1.
typedef struct _CHANGEITEM {
    SHORT nFeature;
    SHORT nValue;
} CHANGEITEM;

#define CONFLICT_ITEM_MAX 63      // characters of each text taken from the language module
#define CONFLICT_MESSAGE_MAX 511  // characters of a whole message
#define IDV_PLAINVALUE 998        // a value shown without brackets

// Entries a change list and a disable list hold at most, each with its end.
#define CHANGELIST_MAX 5
#define DISABLELIST_MAX 2

// "この<subject>では、[feature]を[value]、...に変更します。\n" into pszOut
// (cchOut units, at most CONFLICT_MESSAGE_MAX characters). Returns the length.
INT FormatChangeMessage(HMODULE hLang, INT nSubject, const CHANGEITEM* pList, LPWSTR pszOut, DWORD cchOut);
// "この<subject>では、[feature]、...は無効になります。"; pList ends with -1.
INT FormatDisableMessage(HMODULE hLang, INT nSubject, const SHORT* pList, LPWSTR pszOut, DWORD cchOut);

// Which message a pair of lists gives: 1 the change message (even when a
// disable list is given too), 2 the disable message, 0 none.
INT ChooseConflictMessage(INT cChange, INT cDisable);

// The change list after a new paper: the previous source, paper types and
// output choice (pwPrevious: dmDefaultSource, wAutoMediaType, wTrayMediaType,
// wManualMediaType, wOutputChoice, ...) checked against the working copy's
// effective paper. pList holds CHANGELIST_MAX entries; returns the count.
INT BuildPaperChangeList(const DRVDEVMODE* pdm, const WORD* pwPrevious, DWORD dwVersion, CHANGEITEM* pList);

// The lists after the tray or manual paper-type dialog: duplex on the disable
// list when the present source refuses its paper types (and duplex was on),
// the output choice on the change list when the paper type refuses it.
// pwPrevious holds wOutputChoice as its fifth and dmDuplex as its eleventh word.
void BuildSourceMediaLists(const DRVDEVMODE* pdm, const WORD* pwPrevious, CHANGEITEM* pChange, INT* pcChange,
                           SHORT* pDisable, INT* pcDisable);

// The paper the rules look at: the output paper when one is set, else the form;
// and the size they use with it (0.1 mm).
LPCWSTR GetEffectivePaperName(const DRVDEVMODE* pdm);
void GetRulePaperSize(const DRVDEVMODE* pdm, LONG* plWidth, LONG* plLength);

// b when flag is non-zero, else a.
SHORT SelectByFlag(SHORT nFlag, SHORT a, SHORT b);
// EnableWindow of a dialog's control, when the dialog and the control exist.
void EnableDlgItem(HWND hDlg, INT nId, BOOL fOn);

// ---- message boxes (MessageBoxW; the pages pass their window and texts)

// The language module's text idText (at most 255 characters) under the given
// caption, or the string idCaption (at most 63); the MessageBoxW result.
INT ShowMessageById(HWND hwnd, UINT idText, LPCWSTR pszCaption, UINT idCaption, UINT uStyle, HMODULE hLang);
// The change or the disable message under pszCaption.
INT ComposeChangeMessage(HWND hwnd, UINT uStyle, INT nSubject, LPCWSTR pszCaption, HMODULE hLang,
                         const CHANGEITEM* pList);
INT ComposeDisableMessage(HWND hwnd, UINT uStyle, INT nSubject, LPCWSTR pszCaption, HMODULE hLang, const SHORT* pList);
// The change message when cChange is 1 or more (a disable list given too is
// not shown), else the disable message when cDisable is 1 or more, else
// nothing and 0. The caption is pszCaption or the string idCaption.
INT ShowConflictMessage(LPCWSTR pszCaption, HWND hwnd, UINT uStyle, SHORT cChange, SHORT cDisable, UINT idCaption,
                        INT nSubject, HMODULE hLang, const CHANGEITEM* pChange, const SHORT* pDisable);
// After a new paper (BuildPaperChangeList with the model's *Version) and after
// a paper-type dialog (BuildSourceMediaLists): the message, or 0 when nothing
// changes. After a change of source no message is shown (0).
INT ReportPaperChangeConflicts(HWND hwnd, INT nSubject, LPCWSTR pszCaption, UINT idCaption, UINT uStyle, HMODULE hLang,
                               const DRVDEVMODE* pdm, const WORD* pwPrevious, const struct _MODELDATA* pModel);
INT ReportSourceMediaConflicts(HWND hwnd, INT nSubject, LPCWSTR pszCaption, UINT idCaption, UINT uStyle, HMODULE hLang,
                               const DRVDEVMODE* pdm, const WORD* pwPrevious);
INT ReportSourceChangeConflicts();
