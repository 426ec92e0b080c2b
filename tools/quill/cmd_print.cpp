// quill print: the print host. It prints a PDF document or the built-in test
// page as an application would: a devmode built from the printer's default
// (banding mode set in its private part, then the --set fields), CreateDCW,
// StartDocW, a StartPage/EndPage pair per page, EndDoc; then it names the
// job's spool file (or copies it to -o). On a system without printers it
// installs the K4A40 first.
#include <quillctl/gdi_trace.h>
#include <quillctl/module.h>
#include <quillctl/root.h>
#include <quillctl/spooler.h>
#include <quillctl/text.h>
#include <quillctl/user.h>
#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "devmode.h"
#include "devmode_fields.h"
#include "model_data.h"
#include "pdf_pages.h"
#include "qrix.h"
#include "test_page.h"
#include "ui_language.h"
#include "user_script.h"

// tools/quill/cmd_install.cpp
int QuillRunInstall(const std::vector<std::string>& args);

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: quill print [--printer NAME] [FILE.pdf | --test-page] [-o OUT.prn] [--set FIELD=VALUE ...] "
    "[--copies N] [--jobs N] [--do \"ACTION; ...\"] [--as-application WINDOWS-PATH] [--lang ja|en] [--trace]";

struct OPTIONS {
    std::string printer;
    std::string file;  // empty: the test page
    std::string output;
    std::vector<std::string> sets;
    int copies = 0;  // 0: as the devmode has it
    int jobs = 0;    // threads rendering PDF pages ahead; 0: as many as the cores and memory allow
    bool trace = false;
    std::string script;       // --do: answers to the print-time dialogs
    std::string application;  // --as-application: the executable the printing process is
    std::string lang;         // --lang: the language of the print-time dialogs
};

int ParseArgs(const std::vector<std::string>& args, OPTIONS* o) {
    bool testPage = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--printer" || a == "-o" || a == "--set" || a == "--copies" || a == "--jobs" || a == "--do" ||
            a == "--as-application" || a == "--lang") {
            if (i + 1 >= args.size()) return QuillFail("print: %s needs a value (%s)", a.c_str(), kUsage);
            const std::string& v = args[++i];
            if (a == "--printer")
                o->printer = v;
            else if (a == "-o")
                o->output = v;
            else if (a == "--set")
                o->sets.push_back(v);
            else if (a == "--do")
                o->script += (o->script.empty() ? "" : ";") + v;
            else if (a == "--as-application")
                o->application = v;
            else if (a == "--lang")
                o->lang = v;
            else if (a == "--jobs") {
                char* end = nullptr;
                errno = 0;
                long n = strtol(v.c_str(), &end, 10);
                if (v.empty() || *end != '\0' || errno != 0 || n < 1 || n > 64)
                    return QuillFail("print: --jobs takes a number from 1 to 64, not '%s'", v.c_str());
                o->jobs = static_cast<int>(n);
            } else {
                char* end = nullptr;
                errno = 0;
                long n = strtol(v.c_str(), &end, 10);
                if (v.empty() || *end != '\0' || errno != 0 || n < 1 || n > 999)
                    return QuillFail("print: --copies takes a number from 1 to 999, not '%s'", v.c_str());
                o->copies = static_cast<int>(n);
            }
        } else if (a == "--test-page") {
            testPage = true;
        } else if (a == "--trace") {
            o->trace = true;
        } else if (!a.empty() && a[0] == '-') {
            return QuillFail("print: unknown option '%s' (%s)", a.c_str(), kUsage);
        } else if (!o->file.empty()) {
            return QuillFail("print: one document at a time ('%s' and '%s')", o->file.c_str(), a.c_str());
        } else {
            o->file = a;
        }
    }
    if (testPage && !o->file.empty()) return QuillFail("print: either a document or --test-page, not both");
    if (o->printer.size() > 220) return QuillFail("print: the printer name is too long");
    return 0;
}

// The printer to print on: --printer, else the default printer; with neither
// and no printer at all, the K4A40 is installed and becomes the default.
int ChoosePrinter(const OPTIONS& o, std::u16string* name) {
    if (!o.printer.empty()) {
        *name = QuillUtf8ToUtf16(o.printer);
        return 0;
    }
    char16_t def[256] = {};
    DWORD cch = 256;
    if (GetDefaultPrinterW(def, &cch)) {
        *name = def;
        return 0;
    }
    DWORD need = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count);
    std::vector<BYTE> buf(need ? need : 1);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), need, &need, &count))
        return QuillFail("print: cannot list the printers (error %u)", GetLastError());
    // A lone K4A40 without a default is one another print is installing at
    // this moment: installing again is harmless and makes it the default.
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    bool installing = count == 1 && printers[0].pPrinterName &&
                      std::u16string(printers[0].pPrinterName) == u"ZEV Quillstream K4A40 QRIX";
    if (count != 0 && !installing)
        return QuillFail("print: there is no default printer; name one with --printer (quill printers lists them)");
    if (int rc = QuillRunInstall({"--model", "K4A40"})) return rc;
    cch = 256;
    if (!GetDefaultPrinterW(def, &cch))
        return QuillFail("print: the K4A40 was installed but is not the default printer (error %u)", GetLastError());
    *name = def;
    return 0;
}

// The devmode an application starts from: the printer's default devmode when
// the spooler holds a whole one of this driver, else the settings library's
// defaults; then, as an application's print dialog does, what the driver
// answers DocumentPropertiesW with for it (the printer's device settings laid
// in), when it answers.
bool PrinterDevmode(HANDLE hPrinter, DRVDEVMODE* pdm, LPWSTR pszPrinter) {
    bool have = false;
    DWORD need = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need ? need : 1);
    if (need != 0 && GetPrinterW(hPrinter, 2, buf.data(), need, &need)) {
        const DEVMODEW* def = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->pDevMode;
        // Taken only when the whole devmode lies within the spooler's answer.
        const BYTE* at = reinterpret_cast<const BYTE*>(def);
        const bool within = def != nullptr && at >= buf.data() && at <= buf.data() + need &&
                            static_cast<size_t>(buf.data() + need - at) >= sizeof(DRVDEVMODE);
        if (within && def->dmSize == sizeof(DEVMODEW) && def->dmDriverExtra == DRVEXTRA_SIZE) {
            memcpy(pdm, def, sizeof(DRVDEVMODE));
            have = true;
        }
    }
    if (!have) {
        InitModelDataCache();
        MODELDATA* pModel = AcquireModelData(hPrinter);
        if (pModel == nullptr) {
            FreeModelDataCache();
            return false;
        }
        BuildDevmode(pdm, nullptr, hPrinter, pModel);
        ReleaseModelData(pModel);
        FreeModelDataCache();
    }
    static DRVDEVMODE answer;
    if (DocumentPropertiesW(nullptr, hPrinter, pszPrinter, nullptr, nullptr, 0) == sizeof(DRVDEVMODE) &&
        DocumentPropertiesW(nullptr, hPrinter, pszPrinter, &answer.dm, &pdm->dm, DM_IN_BUFFER | DM_OUT_BUFFER) ==
            IDOK &&
        answer.dm.dmSize == sizeof(DEVMODEW) && answer.dm.dmDriverExtra == DRVEXTRA_SIZE) {
        memcpy(pdm, &answer, sizeof(DRVDEVMODE));
    }
    return true;
}

// The --set values the printer's model must offer (a resolution, say).
bool CheckSettingsForModel(HANDLE hPrinter, const std::vector<std::string>& sets, std::string* error) {
    InitModelDataCache();
    MODELDATA* pModel = AcquireModelData(hPrinter);
    bool ok = true;
    for (size_t i = 0; ok && i < sets.size(); ++i) ok = CheckDevmodeSettingForModel(sets[i], pModel, error);
    if (pModel != nullptr) ReleaseModelData(pModel);
    FreeModelDataCache();
    return ok;
}

bool CopyFileTo(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) *error = "cannot write '" + to + "': " + ec.message();
    return !ec;
}

// The printer DC, deleted however the job ends.
struct DCHOLDER {
    HDC hdc = nullptr;
    ~DCHOLDER() {
        if (hdc != nullptr) DeleteDC(hdc);
    }
};

// True when path lies inside folder (both made absolute, links resolved).
bool LiesIn(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

// An output that is the document being printed, or that lies in the spool
// folder (this job's or another job's spool file), would be overwritten by
// the copy of the job: refused before anything is printed.
int CheckOutput(const OPTIONS& o) {
    std::error_code ec;
    const fs::path out = fs::weakly_canonical(fs::absolute(o.output, ec), ec);
    if (ec) return QuillFail("print: cannot use '%s' as the output: %s", o.output.c_str(), ec.message().c_str());
    if (!o.file.empty()) {
        struct stat a = {}, b = {};
        const fs::path in = fs::weakly_canonical(fs::absolute(o.file, ec), ec);
        const bool same = (!ec && in == out) || (stat(o.file.c_str(), &a) == 0 && stat(o.output.c_str(), &b) == 0 &&
                                                 a.st_dev == b.st_dev && a.st_ino == b.st_ino);
        if (same) return QuillFail("print: the output '%s' is the document being printed", o.output.c_str());
    }
    const fs::path spool = fs::weakly_canonical(fs::absolute(fs::path(QuillGetSystemRoot()) / "spool", ec), ec);
    if (!ec && LiesIn(out, spool))
        return QuillFail("print: the output '%s' lies in the spool folder %s", o.output.c_str(), spool.c_str());
    return 0;
}

int RunPrint(const std::vector<std::string>& args) {
    OPTIONS o;
    if (int rc = ParseArgs(args, &o)) return rc;

    // Everything the command line alone can tell is checked before a printer
    // is installed or a job started.
    DRVDEVMODE* scratch = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    if (scratch == nullptr) return QuillFail("print: out of memory");
    std::string error;
    for (const std::string& s : o.sets) {
        if (!ApplyDevmodeSetting(scratch, s, &error)) {
            GlobalFree(scratch);
            return QuillFail("print: %s", error.c_str());
        }
    }
    GlobalFree(scratch);
    if (!o.output.empty()) {
        if (int rc = CheckOutput(o)) return rc;
    }
    std::unique_ptr<PdfDocument> pdf;
    if (!o.file.empty()) {
        pdf = PdfDocument::Open(o.file, &error);
        if (!pdf) return QuillFail("print: %s", error.c_str());
        if (pdf->PageCount() <= 0) return QuillFail("print: '%s' has no pages", o.file.c_str());
        pdf->SetJobs(o.jobs);
    }
    if (o.trace) QuillGdiTrace(true);

    std::u16string printer;
    if (int rc = ChoosePrinter(o, &printer)) return rc;
    const std::string printerUtf8 = QuillUtf16ToUtf8(printer);
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &hPrinter, nullptr))
        return QuillFail("print: no printer named '%s' (quill printers lists them)", printerUtf8.c_str());

    DRVDEVMODE* pdm = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    if (pdm == nullptr) {
        ClosePrinter(hPrinter);
        return QuillFail("print: out of memory");
    }
    const bool haveDevmode = PrinterDevmode(hPrinter, pdm, const_cast<LPWSTR>(printer.c_str()));
    if (haveDevmode && !CheckSettingsForModel(hPrinter, o.sets, &error)) {
        GlobalFree(pdm);
        ClosePrinter(hPrinter);
        return QuillFail("print: %s", error.c_str());
    }
    ClosePrinter(hPrinter);
    if (!haveDevmode) {
        GlobalFree(pdm);
        return QuillFail("print: the model data of printer '%s' cannot be read", printerUtf8.c_str());
    }
    // The printer's devmode decides vector or banding mode (vector unless it
    // asks for banding, or --set bitmapmode=on does).
    for (const std::string& s : o.sets) ApplyDevmodeSetting(pdm, s, &error);  // checked above
    if (o.copies > 0) {
        pdm->dm.dmCopies = static_cast<SHORT>(o.copies);
        pdm->dm.dmFields |= DM_COPIES;
    }

    // The driver leaves blank pages out unless the devmode asks for them.
    const bool printsBlankPages = (pdm->ext.dwFeatures & DXF_PRINTBLANKPAGES) != 0;
    // The print-time dialogs (the job-accounting prompt, say) are answered as scripted.
    const int stuckBefore = QuillUserStuckLoops();
    // Some print-time dialogs show only for known applications.
    if (!o.application.empty()) QuillSetProcessImageName(QuillUtf8ToUtf16(o.application).c_str());
    UiLanguage language;
    if (!o.lang.empty() && !language.Set(o.lang)) {
        GlobalFree(pdm);
        return QuillFail("print: --lang takes ja or en");
    }
    if (!QueueUserScript(o.script, &error)) {
        GlobalFree(pdm);
        return QuillFail("print: --do: %s", error.c_str());
    }
    DCHOLDER dc;
    dc.hdc = CreateDCW(nullptr, printer.c_str(), nullptr, &pdm->dm);
    GlobalFree(pdm);
    if (dc.hdc == nullptr)
        return QuillFail("print: cannot open the printer '%s' for printing (error %u)", printerUtf8.c_str(),
                         GetLastError());

    const std::u16string docName = pdf ? QuillUtf8ToUtf16(fs::path(o.file).filename().string()) : u"Test page";
    DOCINFOW di = {};
    di.cbSize = sizeof di;
    di.lpszDocName = docName.c_str();
    const int job = StartDocW(dc.hdc, &di);
    if (job <= 0) {
        const DWORD err = GetLastError();
        const std::string why = UserScriptProblems(stuckBefore);
        if (err == ERROR_PRINT_CANCELLED)
            return QuillFail("print: the job was cancelled at its start%s%s", why.empty() ? "" : ": ", why.c_str());
        return QuillFail("print: the printer refused the document (error %u)", err);
    }

    const int pages = pdf ? pdf->PageCount() : 1;
    int blankPages = 0;
    const bool progress = isatty(STDERR_FILENO) != 0;
    for (int i = 0; i < pages; ++i) {
        if (progress) fprintf(stderr, "\rprinting page %d of %d", i + 1, pages);
        if (StartPage(dc.hdc) <= 0) {
            DWORD err = GetLastError();
            AbortDoc(dc.hdc);
            if (progress) fputc('\n', stderr);
            return QuillFail("print: the printer refused page %d (error %u)", i + 1, err);
        }
        bool blank = false;
        const bool drawn = pdf ? pdf->DrawPage(i, dc.hdc, &error, &blank) : DrawTestPage(dc.hdc, printer, &error);
        if (blank) ++blankPages;
        if (!drawn || EndPage(dc.hdc) <= 0) {
            if (drawn) error = "the driver failed to print it (error " + std::to_string(GetLastError()) + ")";
            AbortDoc(dc.hdc);
            if (progress) fputc('\n', stderr);
            return QuillFail("print: page %d: %s", i + 1, error.c_str());
        }
    }
    if (progress) fputc('\n', stderr);
    if (EndDoc(dc.hdc) <= 0)
        return QuillFail("print: the driver failed to end the document (error %u)", GetLastError());
    DeleteDC(dc.hdc);
    dc.hdc = nullptr;
    if (!o.script.empty()) {
        const std::string why = UserScriptProblems(stuckBefore);
        if (!why.empty()) fprintf(stderr, "print: --do: %s\n", why.c_str());
    }

    char spool[4096];
    if (!QuillSpoolerJobFile(static_cast<DWORD>(job), spool, sizeof spool))
        return QuillFail("print: job %d has no spool file", job);
    std::string result = spool;
    if (!o.output.empty()) {
        if (!CopyFileTo(spool, o.output, &error)) return QuillFail("print: %s", error.c_str());
        result = o.output;
    }
    // What happened, as the stream tells it: the sheets the printer is sent
    // (the driver's own copies among them) and the blank pages left out.
    QrixStream stream;
    QrixDecodeOptions sheetsOnly;
    sheetsOnly.imageData = false;
    const size_t sheets = QrixDecodeFile(spool, &stream, &error, sheetsOnly) ? QrixSheets(stream).size() : 0;
    const int leftOut = printsBlankPages ? 0 : blankPages;
    std::string what = sheets == 0 ? "no sheet printed" : std::to_string(sheets) + (sheets == 1 ? " sheet" : " sheets");
    if (leftOut > 0)
        what += ", " + std::to_string(leftOut) + (leftOut == 1 ? " blank page" : " blank pages") + " left out";
    printf("%s %d page%s %s '%s' (job %d): %s\n", sheets == 0 ? "sent" : "printed", pages, pages == 1 ? "" : "s",
           sheets == 0 ? "to" : "on", printerUtf8.c_str(), job, what.c_str());
    if (o.output.empty())
        printf("spool file: %s\n", spool);
    else
        printf("print stream: %s (spool file %s)\n", result.c_str(), spool);
    printf("look at it with: ./quill render %s -o page-%%d.png   or   ./quill dump %s\n", result.c_str(),
           result.c_str());
    return 0;
}

QuillCommand cmd("print", "print a PDF document or the test page through the driver into a spool file", RunPrint);

}  // namespace
