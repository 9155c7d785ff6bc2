/*
 * Turns the installer's proxy setting and the system's proxy configuration into libcurl's proxy
 * options for one transfer. ApplyProxy is the entry point. With no setting, it asks the automatic
 * configuration first and otherwise lets ChooseProxy read the system's manual proxy list and
 * bypass list; a non-empty setting goes straight to ChooseProxy. System lists are split by Entries
 * and compared in lower case; UrlParts and SplitEntry turn addresses and entries into host and
 * port. Wildcard entries become libcurl domains or address ranges through AddressWildcard.
 * ProxyAuthFor picks the proxy authentication, and ProxyAuthRequired reads a finished transfer's
 * codes for a 407.
 */
#include "download/curl_proxy.h"

#include <curl/curl.h>

#include <cctype>
#include <optional>
#include <vector>

#include "download/downloader.h"
#include "utils/curl_handle.h"
#include "utils/curl_options.h"
#include "utils/log.h"
#include "utils/strings.h"

namespace DownloadDetail {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) {
        // The cast to unsigned char keeps std::tolower away from negative values, which are
        // undefined for it.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The entries of a system list: separated by ";", "," or white space.
std::vector<std::string> Entries(const std::wstring& list)
{
    std::vector<std::string> entries;
    std::string current;
    // The list is converted to UTF-8 first. All separators are ASCII, and the bytes of UTF-8
    // multi-byte sequences are all above 0x7F, so splitting byte by byte never matches a separator
    // inside a character.
    for (const char c : Utils::ToNarrow(list, Utils::kCodePageUtf8)) {
        if (c == ';' || c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            // Consecutive separators yield no empty entries: "a;;b c" gives "a", "b" and "c".
            if (!current.empty()) {
                entries.push_back(current);
            }
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        entries.push_back(current);
    }
    return entries;
}

std::string WithScheme(const std::string& proxy, const char* scheme)
{
    return proxy.find("://") == std::string::npos ? scheme + proxy : proxy;
}

// "10.*", "192.168.*.*": the leading numbers as an address range.
bool AddressWildcard(const std::string& entry, std::string& range)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = entry.find('.', start);
        // Splits at every dot: "10.*" gives "10" and "*", and "10." gives "10" and "".
        parts.push_back(entry.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    if (parts.size() > 4) {
        return false;
    }
    size_t numbers = 0;
    // Counts the leading parts that are one to three digits and at most 255. The length limit
    // keeps std::stoi within range.
    while (numbers < parts.size() && !parts[numbers].empty() && parts[numbers].size() <= 3 &&
           parts[numbers].find_first_not_of("0123456789") == std::string::npos && std::stoi(parts[numbers]) <= 255) {
        ++numbers;
    }
    if (numbers == 0 || numbers == parts.size()) {
        return false;
    }
    for (size_t i = numbers; i < parts.size(); ++i) {
        if (parts[i] != "*") {
            return false;
        }
    }
    range.clear();
    for (size_t i = 0; i < 4; ++i) {
        range += (i < numbers ? parts[i] : "0") + (i < 3 ? "." : "");
    }
    range += '/';
    range += std::to_string(8 * numbers);
    return true;
}

struct UrlTarget {
    std::string scheme;
    std::string host;  // lower case; an IPv6 address without its brackets
    std::string port;  // the scheme's default when the address names none
};

bool UrlParts(const std::string& url, UrlTarget& target)
{
    const Utils::CurlUrl parsed(curl_url());
    if (!parsed) {
        return false;
    }
    Utils::CurlText schemePart;
    Utils::CurlText hostPart;
    Utils::CurlText portPart;
    // The chain stops at the first failure. CURLU_DEFAULT_PORT fills in the scheme's port (80 or
    // 443) when the address names none, so it compares with entries such as "host:443".
    const bool ok = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(parsed.get(), CURLUPART_SCHEME, schemePart.out(), 0) == CURLUE_OK &&
                    curl_url_get(parsed.get(), CURLUPART_HOST, hostPart.out(), 0) == CURLUE_OK &&
                    curl_url_get(parsed.get(), CURLUPART_PORT, portPart.out(), CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (ok) {
        target.scheme = Lower(schemePart.get());
        target.host = Lower(hostPart.get());
        // libcurl returns an IPv6 host in brackets; they are removed so the host compares with
        // SplitEntry's bracket-free form.
        if (target.host.size() > 2 && target.host.front() == '[' && target.host.back() == ']') {
            target.host = target.host.substr(1, target.host.size() - 2);
        }
        target.port = portPart.get();
    }
    return ok;
}

// A bypass entry without its scheme, split into host and port ("" when it
// names no port). An IPv6 address loses its brackets.
void SplitEntry(std::string entry, std::string& host, std::string& port)
{
    if (const size_t scheme = entry.find("://"); scheme != std::string::npos) {
        entry.erase(0, scheme + 3);
    }
    port.clear();
    if (!entry.empty() && entry.front() == '[') {
        const size_t close = entry.find(']');
        // "[::1]:8080" gives host "::1" and port "8080". Without a closing bracket, the whole rest
        // becomes the host.
        host = entry.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < entry.size() && entry[close + 1] == ':') {
            port = entry.substr(close + 2);
        }
        return;
    }
    const size_t colon = entry.find(':');
    // Several colons: an IPv6 address without brackets, which names no port.
    if (colon != std::string::npos && entry.find(':', colon + 1) == std::string::npos) {
        // "proxy.corp:8080" gives host "proxy.corp" and port "8080".
        host = entry.substr(0, colon);
        port = entry.substr(colon + 1);
        return;
    }
    host = entry;
}

// A bypass entry's host against the transfer's: the same name, a domain
// pattern ("*.corp.example", ".corp.example") or leading address numbers
// ("10.*").
bool BypassHostMatches(const std::string& pattern, const std::string& host)
{
    if (pattern == "*" || pattern == host) {
        return true;
    }
    std::string domain;
    // Both "*.corp.example" and ".corp.example" yield the domain ".corp.example".
    if (pattern.rfind("*.", 0) == 0) {
        domain = pattern.substr(1);
    } else if (!pattern.empty() && pattern.front() == '.') {
        domain = pattern;
    }
    if (!domain.empty()) {
        // The host matches when it is the bare domain or ends with the dotted suffix:
        // "a.corp.example" and "corp.example" match, "xcorp.example" does not.
        return host == domain.substr(1) ||
               (host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0);
    }
    // "192.168.*.*" -> "192.168."
    std::string prefix = pattern;
    // Strips every trailing ".*"; the size guard keeps at least one character before it.
    while (prefix.size() > 2 && prefix.compare(prefix.size() - 2, 2, ".*") == 0) {
        prefix.erase(prefix.size() - 2);
    }
    // Nothing stripped means this is not an address wildcard. A remaining '*' (as in "10.*.1")
    // cannot be matched either.
    if (prefix.size() == pattern.size() || prefix.find('*') != std::string::npos) {
        return false;
    }
    return host.rfind(prefix + ".", 0) == 0;
}

// What the system sends direct without any entry: the machine itself, unless
// the list says "<-loopback>".
bool IsLoopback(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

std::string SystemProxyForScheme(const std::wstring& proxyList, const std::string& scheme)
{
    std::string forScheme, forAll, socks;
    for (const std::string& entry : Entries(proxyList)) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            // The first entry without a key serves every scheme, and later ones are ignored.
            if (forAll.empty()) {
                forAll = entry;
            }
            continue;
        }
        const std::string key = Lower(entry.substr(0, equals));
        const std::string value = entry.substr(equals + 1);
        // Keyed entries with no address, such as "http=", are skipped.
        if (value.empty()) {
            continue;
        }
        if (key == scheme && forScheme.empty()) {
            forScheme = value;
        } else if (key == "socks" && socks.empty()) {
            socks = value;
        }
    }
    if (!forScheme.empty()) {
        // An entry for the scheme wins over an entry for every scheme, whichever comes first in
        // the list.
        return WithScheme(forScheme, "http://");
    }
    if (!forAll.empty()) {
        return WithScheme(forAll, "http://");
    }
    // The system's "socks" entry speaks SOCKS version 4.
    return socks.empty() ? std::string() : WithScheme(socks, "socks4://");
}

std::string CurlNoProxyList(const std::wstring& bypassList, bool* local)
{
    if (local != nullptr) {
        *local = false;
    }
    std::string list;
    for (std::string entry : Entries(bypassList)) {
        entry = Lower(entry);
        if (entry == "<local>") {
            if (local != nullptr) {
                *local = true;
            }
            continue;
        }
        // Entries never yields an empty string, so front() always has a character to read.
        if (entry.front() == '<') {
            continue;  // another of the system's own markers
        }
        std::string entryHost, entryPort;
        SplitEntry(entry, entryHost, entryPort);
        // Entries with a port are matched per transfer in ChooseProxy instead.
        if (!entryPort.empty()) {
            continue;  // one port of a host: decided per transfer, libcurl matches whole hosts
        }
        entry = entryHost;
        if (entry.empty()) {
            continue;
        }
        if (entry != "*") {
            // Both wildcard spellings become "corp.example", which libcurl matches together with
            // its subdomains.
            if (entry.rfind("*.", 0) == 0) {
                entry.erase(0, 2);
            } else if (entry.front() == '.') {
                entry.erase(0, 1);
            }
            std::string range;
            if (AddressWildcard(entry, range)) {
                entry = range;
            } else if (entry.find('*') != std::string::npos) {
                QLOG(L"proxy bypass entry %s cannot be matched, ignored\r\n", entry);
                continue;
            }
        }
        // "*." is emptied by the erase above and finds no range, so it ends up here and is
        // dropped.
        if (entry.empty()) {
            continue;
        }
        list += (list.empty() ? "" : ",") + entry;
    }
    return list;
}

std::string WithoutCredentials(const std::string& proxy)
{
    const size_t scheme = proxy.find("://");
    const size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = proxy.find_first_of("/?#", authority);
    const size_t at = proxy.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < authority) {
        return proxy;
    }
    return proxy.substr(0, authority) + "***" + proxy.substr(at);
}

ProxyChoice ChooseProxy(const std::wstring& setting, const Utils::SystemProxyConfig& system, const std::string& url)
{
    ProxyChoice choice;
    // "direct", after trimming and in any case, gives a set choice with an empty proxy, which
    // makes libcurl connect directly.
    if (Lower(Utils::ToNarrow(Utils::Trim(setting), Utils::kCodePageUtf8)) == "direct") {
        choice.set = true;
        return choice;
    }
    if (!setting.empty()) {
        // The installer's own proxy takes every transfer: the system's bypass
        // list belongs to the system's proxy.
        choice.set = true;
        choice.proxy = Utils::ToNarrow(setting, Utils::kCodePageUtf8);
        return choice;
    }
    UrlTarget target;
    // The choice stays unset, and libcurl keeps its default, when there is no system proxy, the
    // URL does not parse, or the scheme is neither http nor https.
    if (system.proxy.empty() || !UrlParts(url, target) || (target.scheme != "http" && target.scheme != "https")) {
        return choice;
    }
    // From here on the choice is set, so every early return sends the transfer direct and
    // overrides any proxy variables of the environment.
    choice.set = true;
    bool local = false;
    const std::string noProxy = CurlNoProxyList(system.bypass, &local);
    // "<local>": a host name without a dot (an address with colons is none).
    if (local && target.host.find('.') == std::string::npos && target.host.find(':') == std::string::npos) {
        return choice;
    }
    bool loopbackProxied = false;
    // A second pass over the raw list finds "<-loopback>" and the port entries, which
    // CurlNoProxyList leaves out.
    for (const std::string& entry : Entries(system.bypass)) {
        const std::string lower = Lower(entry);
        if (lower == "<-loopback>") {
            loopbackProxied = true;
            continue;
        }
        std::string entryHost, entryPort;
        SplitEntry(lower, entryHost, entryPort);
        if (!entryPort.empty() && entryPort == target.port && BypassHostMatches(entryHost, target.host)) {
            return choice;  // this host's port goes direct
        }
    }
    if (IsLoopback(target.host) && !loopbackProxied) {
        return choice;
    }
    choice.proxy = SystemProxyForScheme(system.proxy, target.scheme);
    // The bypass list is passed only when a proxy is used; with an empty proxy there is nothing to
    // bypass.
    if (!choice.proxy.empty()) {
        choice.noProxy = noProxy;
    }
    return choice;
}

ProxyChoice ChooseAutoProxy(const std::wstring& list, const std::string& url)
{
    ProxyChoice choice;
    UrlTarget target;
    if (!UrlParts(url, target) || (target.scheme != "http" && target.scheme != "https")) {
        return choice;
    }
    choice.set = true;
    // The automatic list is read like a system list, so an empty list gives an empty proxy: a
    // direct connection with the choice set.
    choice.proxy = SystemProxyForScheme(list, target.scheme);
    return choice;
}

ProxyAuth ProxyAuthFor(const std::string& proxy, unsigned features)
{
    ProxyAuth auth;
    // SOCKS proxies have their own sign-in (and take credentials from the
    // address); an empty name would only be offered to them.
    const size_t schemeEnd = proxy.find("://");
    // An address without a scheme counts as an HTTP proxy.
    const std::string scheme = schemeEnd == std::string::npos ? "http" : Lower(proxy.substr(0, schemeEnd));
    if (proxy.empty() || scheme.rfind("socks", 0) == 0) {
        return auth;
    }
    // Masking changes the address only when it holds credentials, which tells whether it has any.
    if (WithoutCredentials(proxy) != proxy) {
        auth.set = true;
        auth.schemes = CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM | CURLAUTH_NEGOTIATE;
        return auth;
    }
    if ((features & CURL_VERSION_SSPI) == 0) {
        return auth;
    }
    // A proxy of the company's domain knows the signed-in user: the logon
    // answers it, with no password in the installer's hands.
    auth.set = true;
    auth.schemes = CURLAUTH_NEGOTIATE | CURLAUTH_NTLM;
    auth.userPassword = std::string(1, ':');
    return auth;
}

int ApplyProxy(CURL* handle, const std::string& url, const std::wstring& setting)
{
    ProxyChoice choice;
    if (setting.empty()) {
        // The system configuration is read again for every call.
        const Utils::SystemProxyConfig system = Utils::GetSystemProxyConfig();
        // The automatic configuration first, as the system does; the manual
        // proxy when it has nothing to say.
        const std::optional<std::wstring> automatic =
            Utils::AutoProxyForUrl(system, Utils::ToWide(url, Utils::kCodePageUtf8));
        // Any answer from the automatic configuration, even an empty one, takes precedence over
        // the manual proxy.
        choice = automatic ? ChooseAutoProxy(*automatic, url) : ChooseProxy(setting, system, url);
    } else {
        // A non-empty setting never looks at the system, so an empty configuration is passed.
        choice = ChooseProxy(setting, Utils::SystemProxyConfig{}, url);
    }
    if (!choice.set) {
        return CURLE_OK;
    }
    QLOG(L"proxy for %s: %s (bypass: %s)\r\n", url,
         choice.proxy.empty() ? std::string("direct") : WithoutCredentials(choice.proxy), choice.noProxy);
    Utils::CurlOptions options(handle);
    // An empty no-proxy string is passed as well, so a bypass list left on the handle from an
    // earlier use is replaced.
    options.Set(CURLOPT_PROXY, choice.proxy.c_str()).Set(CURLOPT_NOPROXY, choice.noProxy.c_str());
    // The feature bits are read once per process and kept in a static.
    static const unsigned features = static_cast<unsigned>(curl_version_info(CURLVERSION_NOW)->features);
    const ProxyAuth auth = ProxyAuthFor(choice.proxy, features);
    if (auth.set) {
        options.Set(CURLOPT_PROXYAUTH, auth.schemes);
    }
    if (auth.userPassword) {
        options.Set(CURLOPT_PROXYUSERPWD, auth.userPassword->c_str());
    }
    return options.Result();
}

bool ProxyAuthRequired(CURL* handle)
{
    if (handle == nullptr) {
        return false;
    }
    long connectCode = 0;
    long responseCode = 0;
    // CONNECTCODE catches a 407 for a tunnel's CONNECT, as used for https through a proxy;
    // RESPONSE_CODE catches it for a request the proxy forwards itself.
    return (curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &connectCode) == CURLE_OK && connectCode == 407) ||
           (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &responseCode) == CURLE_OK && responseCode == 407);
}

}  // namespace DownloadDetail
