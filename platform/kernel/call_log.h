// The calls a stand-in service records instead of carrying out (help topics
// asked for, files given to the shell), for the tests and tools to read: one
// log a service, emptied when the system root changes, safe from any thread.
#pragma once

#include <quillctl/root.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

template <class Call>
class CallLog {
public:
    // The service's log, made on first use and kept for the process.
    static CallLog& Of() {
        static CallLog* log = new CallLog;
        return *log;
    }

    void Add(Call call) {
        std::lock_guard<std::mutex> g(m_lock);
        m_calls.push_back(std::move(call));
    }
    int Count() {
        std::lock_guard<std::mutex> g(m_lock);
        return static_cast<int>(m_calls.size());
    }
    // Call index (from 0) into *out; false when there is no such call.
    bool Get(int index, Call* out) {
        std::lock_guard<std::mutex> g(m_lock);
        if (index < 0 || index >= static_cast<int>(m_calls.size())) return false;
        *out = m_calls[static_cast<size_t>(index)];
        return true;
    }

private:
    CallLog() {
        QuillOnRootChange([this] {
            std::lock_guard<std::mutex> g(m_lock);
            m_calls.clear();
        });
    }
    std::mutex m_lock;
    std::vector<Call> m_calls;
};

// s into out, a buffer of chars units: cut to fit and NUL-terminated; nothing
// for no buffer.
inline void CopyOutU16(const std::u16string& s, char16_t* out, int chars) {
    if (!out || chars <= 0) return;
    const size_t n = std::min(s.size(), static_cast<size_t>(chars) - 1);
    std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
}
