#include "net/HttpSocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace {

// "a.b.c.d" at most.
constexpr int Ipv4TextUnits = 15;

// Dotted decimal written by hand: every request names its peer, and the library's formatting
// costs more than the rest of the answer's head.
QString formatIpv4(const unsigned char* octets)
{
    char16_t text[Ipv4TextUnits];
    char16_t* out = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            *out++ = u'.';
        }
        const unsigned value = octets[i];
        if (value >= 100) {
            *out++ = char16_t(u'0' + value / 100);
        }
        if (value >= 10) {
            *out++ = char16_t(u'0' + value / 10 % 10);
        }
        *out++ = char16_t(u'0' + value % 10);
    }
    return QString(reinterpret_cast<const QChar*>(text), out - text);
}

// A thread serves the same few clients over and over: it keeps the text of the last address it
// named and hands out that same text while the address is the same.
QString ipv4Text(const unsigned char* octets)
{
    struct Kept {
        quint32 address = 0;
        QString text;
    };
    thread_local Kept kept;
    quint32 address;
    std::memcpy(&address, octets, sizeof address);
    if (kept.text.isNull() || kept.address != address) {
        kept.text = formatIpv4(octets);
        kept.address = address;
    }
    return kept.text;
}

}  // namespace

QString SocketAddressText(const sockaddr_storage& address, quint16& port)
{
    if (address.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
        port = ntohs(ipv4.sin_port);
        return ipv4Text(reinterpret_cast<const unsigned char*>(&ipv4.sin_addr));
    }
    if (address.ss_family == AF_INET6) {
        const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(address);
        port = ntohs(ipv6.sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&ipv6.sin6_addr)) {
            return ipv4Text(&ipv6.sin6_addr.s6_addr[12]);
        }
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, &ipv6.sin6_addr, text, sizeof text);
        return QString::fromLatin1(text);
    }
    return QString::fromLatin1("");
}
