// --do "ACTION; ...": what a person does in the dialogs a command opens,
// carried out through the scripted user when the first dialog waits.
#pragma once

#include <string>

// Checks the script and queues it; false with a message when an action is
// not understood. Actions, separated by ';':
//   type ID TEXT     click the edit control ID and type TEXT over its text
//   click ID|TEXT    click the control ID, or the button with that text
//   check ID, uncheck ID   set a check box
//   choose ID TEXT   pick TEXT in the list or combo box ID
//   answer OK|CANCEL|YES|NO   the answer to a message box the dialog shows
//   capture PATH     a PNG picture of the dialog that waits
// The actions run in the first dialog that waits; those left when one of
// them closed it go on in the next dialog.
bool QueueUserScript(const std::string& script, std::string* error);

// After the command: what the script left undone, or a dialog that waited
// with nothing to do; empty when all went as scripted.
std::string UserScriptProblems(int stuckBefore);
