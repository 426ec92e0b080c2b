// A printer installed through the spooler with a real model (K4A20 unless a
// test asks for another) and a PDEV made for it as the module makes one:
// zero-filled, state initialised, the model's default devmode, A4 portrait on
// both paper records, the job's owner and document name set. A document is
// open on the printer with the spooler's capture on, so every byte the stream
// writes can be read back (Output) and decoded.
#pragma once

#include <gtest/gtest.h>
#include <quillctl/companions.h>
#include <quillctl/kernel.h>
#include <quillctl/spooler.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "pdev.h"
#include "printer_install.h"
#include "qrix.h"
#include "spool_stream.h"
#include "system_root.h"

class JobStreamTest : public SystemRootTest {
protected:
    static std::u16string DriverDirW() { return TestDriverDirW(); }
    static std::string DriverDir() { return QuillDriveRoot() + "/Windows/System32/spool/drivers/x64/3"; }

    void SetUp() override {
        SystemRootTest::SetUp();
        ASSERT_TRUE(InstallPrinter(ModelName()));
        ASSERT_TRUE(MakePdev());
    }

    void TearDown() override {
        if (m_fDocOpen) {
            EndDocPrinter(m_hPrinter);
        }
        if (pdev != nullptr) {
            free(pdev);
            pdev = nullptr;
        }
        if (m_hModule != nullptr) {
            FreeLibrary(m_hModule);
        }
        if (m_pModel != nullptr) {
            ReleaseModelData(m_pModel);
        }
        FreeModelDataCache();
        if (m_hPrinter != nullptr) {
            ClosePrinter(m_hPrinter);
        }
        QuillSpoolerResetSinks();
        QuillSetTestLocalTime(nullptr);
        SystemRootTest::TearDown();
    }

    // The model the printer is installed with.
    virtual std::string ModelName() const { return "QVK4A20"; }

    // Copies a built companion module beside the rendering module.
    static ::testing::AssertionResult InstallCompanion(const std::string& name) {
        std::error_code ec;
        std::filesystem::copy_file(BuiltModulesDir() + "/" + name + ".so", DriverDir() + "/" + name + ".so",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            return ::testing::AssertionFailure() << "cannot copy " << name << ": " << ec.message();
        }
        return ::testing::AssertionSuccess();
    }

    // Every byte written since the last Output (the buffer is flushed first).
    std::vector<uint8_t> Output() {
        FlushSpoolData(pdev);
        size_t cb = 0;
        const unsigned char* pb = QuillSpoolerCapturedBytes(&cb);
        std::vector<uint8_t> out;
        if (pb != nullptr && cb > m_cbTaken) {
            out.assign(pb + m_cbTaken, pb + cb);
        }
        m_cbTaken = cb;
        return out;
    }

    // The output through the decoder; a decoding error fails the test.
    QrixStream DecodeOutput() {
        QrixStream s = QrixDecode(Output());
        EXPECT_TRUE(s.ok()) << s.ErrorText();
        return s;
    }

    static std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

    static std::string Hex(const std::vector<uint8_t>& v) {
        std::string s;
        char buf[4];
        for (uint8_t b : v) {
            snprintf(buf, sizeof buf, "%02X", b);
            if (!s.empty()) s += ' ';
            s += buf;
        }
        return s;
    }

    // Bytes from a text with escapes written out ("\x1C" ...).
    static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

    // A printer-data DWORD.
    void SetPrinterDword(const std::u16string& name, DWORD value) {
        std::u16string n = name;
        ASSERT_EQ(SetPrinterDataW(m_hPrinter, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof(value)),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }

    static void CopyText(WCHAR* field, size_t cch, const std::u16string& text) {
        size_t i = 0;
        for (; i + 1 < cch && i < text.size(); ++i) field[i] = text[i];
        field[i] = 0;
    }

    // A4 (paper code 101) on both paper records.
    void SetSheet(DWORD code, DWORD cx = 210000, DWORD cy = 297000) {
        pdev->prSheet.dwPaperCode = code;
        pdev->prSheet.sizPaper = {cx, cy};
        pdev->prForm.dwPaperCode = code;
        pdev->prForm.sizPaper = {cx, cy};
    }

    PDEV* pdev = nullptr;
    HANDLE m_hPrinter = nullptr;
    MODELDATA* m_pModel = nullptr;

private:
    ::testing::AssertionResult InstallPrinter(const std::string& model) {
        namespace fs = std::filesystem;
        const std::string dir = DriverDir();
        std::error_code ec;
        fs::create_directories(dir, ec);
        const std::string dataFile = model + ".QMD";
        fs::copy_file(std::string(QUILL_BINARY_DIR) + "/models/" + dataFile, dir + "/" + dataFile,
                      fs::copy_options::overwrite_existing, ec);
        if (ec) {
            return ::testing::AssertionFailure() << "cannot copy the model data " << dataFile << ": " << ec.message();
        }
        // The printer-interface module is only named by the driver record:
        // a placeholder stands in when it is not built.
        for (const char* module : {"qv7TK4d.so", "qv7TK4J.so", "qv7TK4E.so", "qv7TK4u.so"}) {
            const std::string built = BuiltModulesDir() + "/" + module;
            if (fs::exists(built)) {
                fs::copy_file(built, dir + "/" + module, fs::copy_options::overwrite_existing, ec);
            } else if (module[6] == 'u') {
                std::ofstream(dir + "/" + module).put('\0');
            }
        }
        ::testing::AssertionResult installed =
            InstallTestPrinter(std::u16string(dataFile.begin(), dataFile.end()), u"Job Printer", &m_hPrinter);
        if (!installed) {
            return installed;
        }
        InitModelDataCache();
        m_pModel = AcquireModelData(m_hPrinter);
        if (m_pModel == nullptr) {
            return ::testing::AssertionFailure() << "no model data for " << model;
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult MakePdev() {
        pdev = static_cast<PDEV*>(calloc(1, sizeof(PDEV)));
        if (pdev == nullptr) {
            return ::testing::AssertionFailure() << "no memory for the PDEV";
        }
        pdev->hPrinter = m_hPrinter;
        pdev->pModelData = m_pModel;
        m_hModule = LoadLibraryW((DriverDirW() + u"\\qv7TK4d.dll").c_str());
        pdev->hModule = m_hModule;
        ResetOutputBuffer(pdev);
        SetDefaultDevmode(&pdev->dm, m_hPrinter, m_pModel);
        InitPdevState(pdev);
        pdev->cCoordMul = 1;
        SetSheet(101);
        CopyText(pdev->szJobOwner, 21, u"owner");
        CopyText(pdev->szDocName, MAX_PATH, u"Report");
        pdev->limits.cbPrinterMemory = 4000;

        QuillSpoolerCaptureWrites(TRUE);
        std::u16string doc = u"job";
        DOC_INFO_1W info = {};
        info.pDocName = doc.data();
        if (StartDocPrinterW(m_hPrinter, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
            return ::testing::AssertionFailure() << "StartDocPrinterW failed, error " << GetLastError();
        }
        m_fDocOpen = true;
        return ::testing::AssertionSuccess();
    }

    HMODULE m_hModule = nullptr;
    bool m_fDocOpen = false;
    size_t m_cbTaken = 0;
};
