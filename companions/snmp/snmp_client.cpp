// net-snmp underneath the SNMP helper stand-in. Only the single-session API is
// used, with no configuration files, persistent state or MIB files read: the
// helper's behaviour depends on its own settings alone, never on the machine.
#include "snmp_client.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace snmpclient {

struct Session {
    void* handle = nullptr;  // net-snmp's single-session handle
};

namespace {

constexpr size_t kMaxOidLength = 128;

// net-snmp keeps process-wide state (its transports, its stores) that it cannot
// fully free, so the library stays loaded once this module has loaded it, and
// is set up once per process: a later load of this module (from another driver
// folder, or after FreeLibrary) finds it set up and leaves it so.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info info = {};
        if (dladdr(reinterpret_cast<void*>(&snmp_sess_init), &info) && info.dli_fname)
            dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        if (netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES)) return;
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
        // Set last: it marks the library as set up. (snmp_sess_init sets up
        // the transports itself, once.)
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
    });
}

void ToValue(const netsnmp_variable_list* v, Value* out) {
    *out = Value();
    char buf[64];
    switch (v->type) {
    case ASN_OCTET_STR:
    case ASN_OPAQUE: out->text.assign(reinterpret_cast<const char*>(v->val.string), v->val_len); break;
    case ASN_INTEGER:
        out->isInteger = true;
        out->integer = *v->val.integer;
        break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
        out->isInteger = true;
        out->integer = static_cast<long long>(static_cast<uint32_t>(*v->val.integer));
        break;
    case ASN_COUNTER64:
        out->isInteger = true;
        out->integer =
            static_cast<long long>((static_cast<uint64_t>(v->val.counter64->high) << 32) | v->val.counter64->low);
        break;
    case ASN_IPADDRESS:
        if (v->val_len == 4) {
            snprintf(buf, sizeof buf, "%u.%u.%u.%u", v->val.string[0], v->val.string[1], v->val.string[2],
                     v->val.string[3]);
            out->text = buf;
        }
        break;
    case ASN_OBJECT_ID: {
        Oid o;
        for (size_t i = 0; i < v->val_len / sizeof(oid); ++i) o.push_back(static_cast<uint32_t>(v->val.objid[i]));
        out->text = FormatOid(o);
        break;
    }
    default: break;
    }
    if (out->isInteger) {
        snprintf(buf, sizeof buf, "%lld", out->integer);
        out->text = buf;
    }
}

// One request of one variable. *response is the agent's answer on Ok.
Status Exchange(Session* session, int command, const Oid& name, netsnmp_pdu** response) {
    *response = nullptr;
    if (!session || !session->handle || name.empty() || name.size() > kMaxOidLength) return Status::Failed;
    oid raw[kMaxOidLength];
    for (size_t i = 0; i < name.size(); ++i) raw[i] = name[i];
    netsnmp_pdu* pdu = snmp_pdu_create(command);
    if (!pdu) return Status::Failed;
    snmp_add_null_var(pdu, raw, name.size());
    // snmp_sess_synch_response frees the request in every case.
    const int status = snmp_sess_synch_response(session->handle, pdu, response);
    if (status != STAT_SUCCESS || !*response) {
        if (*response) snmp_free_pdu(*response);
        *response = nullptr;
        return Status::Failed;
    }
    netsnmp_pdu* r = *response;
    if (r->errstat == SNMP_ERR_NOSUCHNAME && command == SNMP_MSG_GETNEXT) return Status::EndOfView;
    if (r->errstat != SNMP_ERR_NOERROR || !r->variables) return Status::Failed;
    if (r->variables->type == SNMP_ENDOFMIBVIEW) return Status::EndOfView;
    if (r->variables->type == SNMP_NOSUCHOBJECT || r->variables->type == SNMP_NOSUCHINSTANCE ||
        r->variables->type == ASN_NULL)
        return Status::Failed;
    return Status::Ok;
}

}  // namespace

Session* Open(const std::string& host, const std::string& community, const Settings& settings) {
    InitLibrary();
    if (host.empty() || community.empty() || settings.port == 0 || settings.port > 65535) return nullptr;
    std::string peer = (host[0] == '[' ? "udp6:" : "udp:") + host + ":" + std::to_string(settings.port);
    netsnmp_session s;
    snmp_sess_init(&s);
    s.version = settings.v1 ? SNMP_VERSION_1 : SNMP_VERSION_2c;
    s.peername = const_cast<char*>(peer.c_str());
    s.community = reinterpret_cast<u_char*>(const_cast<char*>(community.data()));
    s.community_len = community.size();
    s.timeout = static_cast<long>(settings.timeoutMs) * 1000;  // microseconds
    s.retries = static_cast<int>(settings.retries);
    // snmp_sess_open copies the peer name and the community.
    void* handle = snmp_sess_open(&s);
    if (!handle) return nullptr;
    Session* session = new Session;
    session->handle = handle;
    return session;
}

void Close(Session* session) {
    if (!session) return;
    if (session->handle) snmp_sess_close(session->handle);
    delete session;
}

Status Get(Session* session, const Oid& name, Value* value) {
    netsnmp_pdu* r = nullptr;
    Status st = Exchange(session, SNMP_MSG_GET, name, &r);
    if (st == Status::EndOfView) st = Status::Failed;
    if (st == Status::Ok) ToValue(r->variables, value);
    if (r) snmp_free_pdu(r);
    return st;
}

Status GetNext(Session* session, const Oid& name, Oid* next, Value* value) {
    netsnmp_pdu* r = nullptr;
    Status st = Exchange(session, SNMP_MSG_GETNEXT, name, &r);
    if (st == Status::Ok) {
        const netsnmp_variable_list* v = r->variables;
        if (v->name_length == 0 || v->name_length > kMaxOidLength) {
            st = Status::Failed;
        } else {
            next->assign(v->name, v->name + v->name_length);
            ToValue(v, value);
        }
    }
    if (r) snmp_free_pdu(r);
    return st;
}

bool ParseOid(const char* text, Oid* out) {
    out->clear();
    if (!text) return false;
    const char* p = text;
    if (*p == '.') ++p;
    while (*p) {
        if (*p < '0' || *p > '9') return false;
        uint64_t n = 0;
        while (*p >= '0' && *p <= '9') {
            n = n * 10 + static_cast<uint64_t>(*p - '0');
            if (n > 0xFFFFFFFFu) return false;
            ++p;
        }
        out->push_back(static_cast<uint32_t>(n));
        if (out->size() > kMaxOidLength) return false;
        if (*p == '.') {
            ++p;
            if (!*p) return false;
        } else if (*p) {
            return false;
        }
    }
    return out->size() >= 2;
}

std::string FormatOid(const Oid& name) {
    std::string s;
    for (size_t i = 0; i < name.size(); ++i) {
        if (i) s += '.';
        s += std::to_string(name[i]);
    }
    return s;
}

}  // namespace snmpclient
