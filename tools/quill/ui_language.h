// The user-interface language of one command's run (ja or en), set through
// the user's "Locale" value and put back when the command ends.
#pragma once

#include <windows.h>

#include <string>

// Saves the current user's "Locale" registry value, writes another in its place and puts the old
// one back when the object is destroyed. Set leaves the key open in m_hKey, which also tells the
// destructor whether there is anything to undo. One object covers one successful Set, since a
// second would save the value the first had written.
class UiLanguage {
public:
    bool Set(const std::string& lang) {
        const char16_t* locale = lang == "ja" ? u"00000411" : lang == "en" ? u"00000409" : nullptr;
        if (locale == nullptr) return false;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                            nullptr, &m_hKey, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        DWORD cb = sizeof m_szOld;
        DWORD type = 0;
        m_fHadOld = RegQueryValueExW(m_hKey, u"Locale", nullptr, &type, reinterpret_cast<LPBYTE>(m_szOld), &cb) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ;
        m_cbOld = cb;
        // The size is in bytes and includes the terminator: 8 digits and a null are 9 units of 2
        // bytes, 18.
        RegSetValueExW(m_hKey, u"Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(locale), 18);
        return true;
    }
    ~UiLanguage() {
        if (m_hKey == nullptr) return;
        if (m_fHadOld) {
            RegSetValueExW(m_hKey, u"Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_szOld), m_cbOld);
        } else {
            RegDeleteValueW(m_hKey, u"Locale");
        }
        RegCloseKey(m_hKey);
    }

private:
    HKEY m_hKey = nullptr;
    WCHAR m_szOld[64] = {};
    DWORD m_cbOld = 0;
    bool m_fHadOld = false;
};
