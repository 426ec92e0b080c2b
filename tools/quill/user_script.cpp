// The --do actions of a command, parsed and run through the scripted user.
#include "user_script.h"

#include <windows.h>

#include <quillctl/text.h>
#include <quillctl/user.h>

#include <strings.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Turns a script into a list of dialog actions and a list of message box answers, and hands both
// to the scripted user. QueueUserScript parses the whole text before it queues anything, so a
// script with an error has no effect. QueueActions then waits for a modal dialog and passes each
// action to Run. UserScriptProblems is for after the command, when it looks at what was left
// waiting.
struct ACTION {
    std::string verb;
    int id = -1;
    std::string text;
};

// A string of blanks alone must be caught first, because substr throws when it starts at npos.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The whole string has to be a decimal number in 0..65535: "12x" and "70000" are refused. *id is
// left alone on failure, which keeps the -1 that Run reads as "no id".
bool ParseId(const std::string& s, int* id) {
    char* end = nullptr;
    long v = strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 0 || v > 0xFFFF) return false;
    *id = static_cast<int>(v);
    return true;
}

// The active window is asked for again at each action, so an action carried over to a later dialog
// finds its control there.
HWND Control(int id) { return QuillUserFind(QuillUserActive(), nullptr, id, nullptr); }

void Run(const ACTION& a) {
    if (a.verb == "type") {
        HWND h = Control(a.id);
        if (!h) return;
        QuillUserClick(h);
        // Selecting everything makes the typed text replace the old contents instead of being
        // inserted into them.
        SendMessageW(h, EM_SETSEL, 0, -1);
        QuillUserType(QuillUtf8ToUtf16(a.text).c_str());
    } else if (a.verb == "click") {
        // An id of -1 means the script gave a button's text, so the search goes by class and
        // caption.
        HWND h = a.id >= 0 ? Control(a.id)
                           : QuillUserFind(QuillUserActive(), u"Button", -1, QuillUtf8ToUtf16(a.text).c_str());
        if (h) QuillUserClick(h);
    } else if (a.verb == "check" || a.verb == "uncheck") {
        if (HWND h = Control(a.id)) QuillUserCheck(h, a.verb == "check" ? BST_CHECKED : BST_UNCHECKED);
    } else if (a.verb == "choose") {
        if (HWND h = Control(a.id)) QuillUserPick(h, QuillUtf8ToUtf16(a.text).c_str());
    } else if (a.verb == "capture") {
        QuillUserCapture(QuillUserActive(), a.text.c_str());
    }
}

// Runs the actions from index on in the dialog that waits; the ones left when
// an action closed it go to the next dialog.
void QueueActions(std::shared_ptr<std::vector<ACTION>> actions, size_t index) {
    // The callback runs after QueueUserScript has returned, so it holds its own shared_ptr to keep
    // the list alive.
    QuillUserWhenModal([actions, index](HWND active) {
        size_t i = index;
        while (i < actions->size()) {
            Run((*actions)[i++]);
            // i already points past the action just run. If the second of three actions ends the
            // dialog, i is 2 and the third is queued again for the next one.
            if (QuillUserDialogEnded(active)) break;
        }
        if (i < actions->size()) QueueActions(actions, i);
    });
}

}  // namespace

bool QueueUserScript(const std::string& script, std::string* error) {
    auto actions = std::make_shared<std::vector<ACTION>>();
    std::vector<int> answers;
    size_t start = 0;
    while (start <= script.size()) {
        size_t semi = script.find(';', start);
        std::string part = Trim(script.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        // One past the size marks the end, as start equal to the size is still a valid, empty last
        // part: "click 1;" gives "click 1" and an empty part that is skipped.
        start = semi == std::string::npos ? script.size() + 1 : semi + 1;
        if (part.empty()) continue;
        ACTION a;
        size_t sp = part.find(' ');
        a.verb = part.substr(0, sp);
        std::string rest = sp == std::string::npos ? std::string() : Trim(part.substr(sp + 1));
        if (a.verb == "answer") {
            static const struct {
                const char* name;
                int id;
            } kAnswers[] = {{"OK", IDOK}, {"CANCEL", IDCANCEL}, {"YES", IDYES}, {"NO", IDNO}};
            int id = -1;
            for (const auto& k : kAnswers)
                if (strcasecmp(rest.c_str(), k.name) == 0) id = k.id;
            if (id < 0) {
                *error = "answer takes OK, Cancel, Yes or No, not '" + rest + "'";
                return false;
            }
            // Answers go into a list of their own, so they keep their order among themselves but
            // not their place between the other actions.
            answers.push_back(id);
            continue;
        }
        std::string first = rest.substr(0, rest.find(' '));
        // Blanks inside the text survive: "type 12 a  b" gives id 12 and the text "a  b".
        std::string tail = rest.find(' ') == std::string::npos ? std::string() : Trim(rest.substr(rest.find(' ') + 1));
        if (a.verb == "type" || a.verb == "choose") {
            if (!ParseId(first, &a.id)) {
                *error = a.verb + " takes a control id and a text, not '" + rest + "'";
                return false;
            }
            a.text = tail;
        } else if (a.verb == "check" || a.verb == "uncheck") {
            if (!ParseId(rest, &a.id)) {
                *error = a.verb + " takes a control id, not '" + rest + "'";
                return false;
            }
        } else if (a.verb == "capture") {
            if (rest.empty()) {
                *error = "capture takes the path of a PNG picture";
                return false;
            }
            a.text = rest;
        } else if (a.verb == "click") {
            if (rest.empty()) {
                *error = "click takes a control id or a button's text";
                return false;
            }
            // "click 1" addresses control 1; "click Next" is no number, so it becomes the caption
            // to look for.
            if (!ParseId(rest, &a.id)) a.text = rest;
        } else {
            *error = "unknown action '" + a.verb + "' (type, click, check, uncheck, choose, answer, capture)";
            return false;
        }
        actions->push_back(a);
    }
    if (!actions->empty()) QueueActions(actions, 0);
    for (int id : answers) QuillUserAnswerMessageBox(id);
    return true;
}

std::string UserScriptProblems(int stuckBefore) {
    std::string out;
    // stuckBefore is the counter's value from before the command, so a rise belongs to this run. A
    // stuck dialog is reported ahead of actions still pending.
    if (QuillUserStuckLoops() > stuckBefore)
        out = "a dialog waited for an answer the script did not give (answer it with --do)";
    else if (QuillUserPendingActions() > 0)
        out = "no dialog asked for the --do actions";
    return out;
}
