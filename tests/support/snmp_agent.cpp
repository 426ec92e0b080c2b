// The test agent: snmpd with only the modules the fixed values need, no
// configuration or state of the machine, logging into the test's folder.
#include "snmp_agent.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// Writes a configuration from a list of OID values, spawns the agent on it and polls its log until
// the port is open. m_pid is above zero only while a child is not yet reaped, which lets Start and
// the destructor call Stop in any state. The free functions build entry lists: one gives a full
// printer, the other a changed copy, so a test can vary a single value and pass the result to
// Start.
extern char** environ;

// Binds a socket to port 0, which lets the kernel pick, reads the number back and closes the
// socket. The port is not reserved afterwards, so another process may take it. Gives 0 on failure.
unsigned SnmpAgent::FreeUdpPort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    unsigned port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

std::string SnmpAgent::FindSnmpd() {
    for (const char* p : {"/usr/sbin/snmpd", "/usr/local/sbin/snmpd", "/sbin/snmpd"}) {
        if (access(p, X_OK) == 0) return p;
    }
    return "";
}

// Tries up to five ports and returns true as soon as the log shows the agent is up. A missing
// snmpd, no port or a failed spawn gives up at once; an early exit or a 5 s timeout moves on to
// the next port.
bool SnmpAgent::Start(const std::string& folder, const std::string& community, const std::vector<Entry>& entries,
                      std::string* why) {
    Stop();
    const std::string snmpd = FindSnmpd();
    if (snmpd.empty()) {
        *why = "snmpd is not installed (./quill setup installs it)";
        return false;
    }
    const std::string state = folder + "/snmpd-state";
    mkdir(state.c_str(), 0700);
    // A port may be taken between the probe and the agent's bind: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreeUdpPort();
        if (m_port == 0) {
            *why = "no free UDP port on 127.0.0.1";
            return false;
        }
        const std::string conf = folder + "/snmpd.conf", log = folder + "/snmpd.log";
        unlink(log.c_str());  // readiness is read from a fresh log
        {
            std::ofstream out(conf);
            out << "agentaddress udp:127.0.0.1:" << m_port << "\n";
            out << "rocommunity " << community << " 127.0.0.1\n";
            for (const Entry& e : entries) {
                // An integer entry with OID 1.2.3 and value 500 becomes: override .1.2.3 integer
                // 500. A text value is put between double quotes as it stands, so it must hold no
                // quote itself.
                out << "override ." << e.oid << (e.integer ? " integer " : " octet_str \"") << e.value
                    << (e.integer ? "" : "\"") << "\n";
            }
        }
        std::string persist = "SNMP_PERSISTENT_DIR=" + state, mibdirs = "MIBDIRS=" + state;
        // This list replaces the whole environment, so the agent sees no MIB or HOME setting of
        // the machine.
        std::vector<std::string> envs = {persist, mibdirs, "MIBS=", "HOME=" + state};
        std::vector<char*> envp;
        for (std::string& e : envs) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string pidFile = folder + "/snmpd.pid";
        // -f keeps the agent in the foreground, so m_pid is the agent itself and not a parent that
        // has exited; -C with -c reads just the file written above; -I limits the modules started
        // to those listed.
        std::vector<std::string> args = {snmpd,  "-f", "-C", "-c",       conf, "-r", "-Lf", log, "-p", pidFile,
                                         "-I", "override,vacm_conf,usmConf,system_mib"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&m_pid, snmpd.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            m_pid = 0;
            *why = "cannot start " + snmpd;
            return false;
        }
        // The agent logs its version once its port is open.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(log);
            std::stringstream ss;
            ss << in.rdbuf();
            if (ss.str().find("NET-SNMP version") != std::string::npos) return true;
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // The child is reaped by now and its pid may be reused; zero keeps Stop from
                // signalling it.
                m_pid = 0;
                *why = "snmpd stopped at once: " + ss.str();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Stop();
    }
    if (why->empty()) *why = "snmpd did not start within 5 s";
    return false;
}

void SnmpAgent::Stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // Reaps the child, so it is gone on return and leaves no zombie.
        waitpid(m_pid, &status, 0);
    }
    m_pid = 0;
}

std::vector<SnmpAgent::Entry> K4A40Agent() {
    // What follows this prefix is column, device and input: 9.1.2 with 550 is the capacity of
    // input 2, and 10.1.2 with 0 is its level.
    const std::string in = "1.3.6.1.2.1.43.8.2.1.";
    return {
        {"1.3.6.1.2.1.1.1.0", false, "ZEV Quillstream K4A40 QRIX 1.02 (firmware 3.1)"},
        {in + "13.1.1", false, "Tray 1"},      {in + "13.1.2", false, "Tray 2"},
        {in + "13.1.3", false, "Tray 3"},      {in + "13.1.4", false, "Bypass Tray"},
        {in + "9.1.1", true, "500"},           {in + "9.1.2", true, "550"},
        {in + "9.1.3", true, "500"},           {in + "9.1.4", true, "100"},
        // Feed and cross-feed sizes in micrometres: A4 fed short edge first,
        // B4, A5 fed long edge first, Letter.
        {in + "4.1.1", true, "297000"},        {in + "5.1.1", true, "210000"},
        {in + "4.1.2", true, "364000"},        {in + "5.1.2", true, "257000"},
        {in + "4.1.3", true, "148000"},        {in + "5.1.3", true, "210000"},
        {in + "4.1.4", true, "279400"},        {in + "5.1.4", true, "215900"},
        {in + "12.1.1", false, "A4"},          {in + "12.1.2", false, "B4"},
        {in + "12.1.3", false, "unknown"},     {in + "12.1.4", false, "Letter"},
        {in + "10.1.1", true, "250"},          {in + "10.1.2", true, "0"},
        {in + "10.1.3", true, "-2"},           {in + "10.1.4", true, "-3"},
        {"1.3.6.1.2.1.25.3.2.1.3.1", false, "Printer engine"},
        {"1.3.6.1.2.1.25.3.2.1.3.2", false, "Storage"},
        {"1.3.6.1.2.1.25.3.2.1.3.3", false, "Left Top Tray"},
        // A shorter value that begins a known name is no such device.
        {"1.3.6.1.2.1.25.3.2.1.3.4", false, "Stor"},
    };
}

// Changes the first entry with that OID in place, so the order stays. An unknown OID is appended
// when value is given; with null the list comes back unchanged.
std::vector<SnmpAgent::Entry> With(std::vector<SnmpAgent::Entry> entries, const std::string& oid, const char* value,
                                   bool integer) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].oid == oid) {
            if (value) {
                entries[i] = {oid, integer, value};
            } else {
                entries.erase(entries.begin() + static_cast<long>(i));
            }
            return entries;
        }
    }
    if (value) entries.push_back({oid, integer, value});
    return entries;
}
