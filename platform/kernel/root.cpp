// The system root: where every service of the platform keeps its state.
#include <quillctl/root.h>

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Holds one root string and a list of change hooks under one lock. The root is settled lazily on
// the first read; setting it runs the hooks first, so other services can drop what they hold while
// the old root still stands.
std::mutex g_rootLock;
std::string g_root;
std::vector<std::function<void()>>& Hooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

void MakeDirs(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            // For "a/b" this makes "a", then "a/b"; a leading slash is skipped. An existing folder
            // just fails quietly.
            if (!partial.empty()) mkdir(partial.c_str(), 0755);
        }
        if (i < path.size()) partial.push_back(path[i]);
    }
}

}  // namespace

const char* QuillGetSystemRoot() {
    std::lock_guard<std::mutex> guard(g_rootLock);
    if (g_root.empty()) {
        const char* env = getenv("QUILL_ROOT");
        g_root = (env && *env) ? env : "var";
        MakeDirs(g_root);
    }
    return g_root.c_str();
}

void QuillSetSystemRoot(const char* path) {
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard<std::mutex> guard(g_rootLock);
        hooks = Hooks();
    }
    // Called unlocked, because a hook that reads the root would otherwise deadlock.
    for (auto& hook : hooks) hook();
    std::lock_guard<std::mutex> guard(g_rootLock);
    g_root = path ? path : "";
    if (!g_root.empty()) MakeDirs(g_root);
}

void QuillOnRootChange(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(g_rootLock);
    Hooks().push_back(std::move(hook));
}
