#include "serial/DeviceUrl.h"

#include <cctype>

namespace netdev {
namespace {

// This is appended to every failure message.
constexpr const char* kForms = " (rfc2217://HOST:PORT or socket://HOST:PORT)";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Always returns false, so callers can return Fail(...) directly; why may be null.
bool Fail(std::string* why, const std::string& device, const std::string& reason) {
  if (why) *why = device + ": " + reason + kForms;
  return false;
}

// Letters, digits, '-', '.', '_': what a host name or an IPv4 address is made of.
bool PlainHost(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') return false;
  return true;
}

// An IPv6 address, with a zone after '%' (fe80::1%eth0) for a link-local one.
bool Ipv6Literal(const std::string& host) {
  // "fe80::1%eth0" is split into "fe80::1" and the zone "eth0", which must be a plain name. Dots
  // are allowed for an embedded IPv4 tail, but a colon is required, so "1.2" is refused.
  const size_t percent = host.find('%');
  const std::string address = host.substr(0, percent);
  if (address.size() < 2) return false;
  for (char c : address)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
  if (percent != std::string::npos && !PlainHost(host.substr(percent + 1))) return false;
  return address.find(':') != std::string::npos;
}

}  // namespace

bool LooksLikeUrl(const std::string& device) {
  const size_t sep = device.find("://");
  if (sep == std::string::npos || sep == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(device[0]))) return false;
  for (size_t i = 0; i < sep; ++i) {
    const char c = device[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool ParseDeviceUrl(const std::string& device, DeviceUrl* out, std::string* why) {
  if (!LooksLikeUrl(device)) return Fail(why, device, "not a network address");
  const size_t sep = device.find("://");
  const std::string scheme = Lower(device.substr(0, sep));
  DeviceUrl url;
  url.text = device;
  if (scheme == "socket") {
    url.scheme = Scheme::Socket;
  } else if (scheme == "rfc2217") {
    url.scheme = Scheme::Rfc2217;
  } else {
    return Fail(why, device, "unknown kind of address " + scheme + "://");
  }
  std::string rest = device.substr(sep + 3);
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::string host, port;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close == std::string::npos) return Fail(why, device, "the ] after the IPv6 address is missing");
    host = rest.substr(1, close - 1);
    if (!Ipv6Literal(host)) return Fail(why, device, "[" + host + "] is no IPv6 address");
    if (close + 1 >= rest.size() || rest[close + 1] != ':')
      return Fail(why, device, "the port number is missing");
    port = rest.substr(close + 2);
  } else {
    // Splitting at the last colon means any colon left in the host marks an unbracketed IPv6
    // address, as in "::1:4001".
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return Fail(why, device, "the port number is missing");
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string::npos)
      return Fail(why, device, "an IPv6 address goes in brackets, as in [::1]:4001");
    if (!PlainHost(host))
      return Fail(why, device, host.empty() ? "the host is missing" : "\"" + host + "\" is no host name");
  }
  if (port.empty()) return Fail(why, device, "the port number is missing");
  unsigned long number = 0;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c)))
      return Fail(why, device, "\"" + port + "\" is no port number");
    // Digits stop being added once the value passes 65535, so a long digit string cannot overflow:
    // "70000" grows 7, 70, 700, 7000, 70000 and is refused. "04001" gives 4001, and "0" is
    // refused.
    if (number <= 65535) number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  if (number < 1 || number > 65535) return Fail(why, device, "the port number lies outside 1 to 65535");
  url.host = host;
  url.port = static_cast<uint16_t>(number);
  // out is written only on success.
  if (out) *out = url;
  return true;
}

std::string ServerName(const DeviceUrl& url) { return url.host + " port " + std::to_string(url.port); }

}  // namespace netdev
