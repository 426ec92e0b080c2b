// An installed printer with the companion stand-ins (qvstmpx, hwqlmr32)
// beside its rendering module, for the stamp and job-owner tests. A test keeps
// the stand-in it inspects loaded, so the call records the stand-in keeps
// outlive the driver's own load and free around each call.
#pragma once

#include <quillctl/companions.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devmode_printer_fixture.h"

class CompanionPrinterTest : public DevmodePrinterTest {
protected:
    void TearDown() override {
        for (HMODULE h : m_held) {
            FreeLibrary(h);
        }
        m_held.clear();
        DevmodePrinterTest::TearDown();
    }

    // Copies build/modules/<name>.so into the driver folder.
    static ::testing::AssertionResult InstallCompanion(const std::string& name) {
        std::error_code ec;
        std::filesystem::copy_file(BuiltModulesDir() + "/" + name + ".so", DriverDir() + "/" + name + ".so",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            return ::testing::AssertionFailure() << "cannot copy the stand-in " << name << ": " << ec.message();
        }
        return ::testing::AssertionSuccess();
    }

    // Loads the stand-in from the driver folder, as the driver does, and keeps
    // it loaded until the test ends.
    HMODULE HoldCompanion(const std::u16string& dllName) {
        HMODULE h = LoadLibraryW((DriverDirW() + u"\\" + dllName).c_str());
        if (h != nullptr) {
            m_held.push_back(h);
        }
        return h;
    }

    template <class T>
    static T Proc(HMODULE h, const char* name) {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(h, name)));
    }

    // The system-ANSI bytes of a text.
    static std::string Ansi(const std::u16string& text) {
        if (text.empty()) {
            return std::string();
        }
        char buf[1024];
        int cb = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), buf, sizeof(buf), nullptr,
                                     nullptr);
        return std::string(buf, cb > 0 ? static_cast<size_t>(cb) : 0);
    }

private:
    std::vector<HMODULE> m_held;
};
