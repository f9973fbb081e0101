/*
 * Tests SocketAddressText, which turns a socket address of either family into address text and
 * returns its port through an out parameter. addressOf builds each input address from text, so
 * each row checks the round trip from text back to text with a fixed port.
 */
#include "net/HttpSocketAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

sockaddr_storage addressOf(int family, const char* text, quint16 port)
{
    // Zeroing first leaves every byte not set below at zero, including the IPv6 flow info and
    // scope.
    sockaddr_storage address = {};
    address.ss_family = sa_family_t(family);
    if (family == AF_INET) {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
        ipv4.sin_port = htons(port);
        // inet_pton returns 1 only for valid text of that family, so a bad row is reported here.
        EXPECT_EQ(inet_pton(AF_INET, text, &ipv4.sin_addr), 1) << text;
    } else {
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
        ipv6.sin6_port = htons(port);
        EXPECT_EQ(inet_pton(AF_INET6, text, &ipv6.sin6_addr), 1) << text;
    }
    return address;
}

TEST(HttpSocketAddress, TextAndPortOfEachFamily)
{
    const struct {
        int family;
        const char* address;
        const char* text;
    } cases[] = {
        {AF_INET, "127.0.0.1", "127.0.0.1"},
        {AF_INET, "0.0.0.0", "0.0.0.0"},
        {AF_INET, "255.255.255.255", "255.255.255.255"},
        {AF_INET, "10.0.100.9", "10.0.100.9"},
        {AF_INET, "1.20.203.99", "1.20.203.99"},
        {AF_INET6, "::ffff:192.168.1.20", "192.168.1.20"},  // an IPv4 client on an IPv6 socket
        {AF_INET6, "::1", "::1"},
        {AF_INET6, "fe80::1:2", "fe80::1:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        quint16 port = 0;
        // The port goes in via htons and must come back as 50123 in host order.
        EXPECT_EQ(SocketAddressText(addressOf(c.family, c.address, 50123), port), QString(c.text));
        EXPECT_EQ(port, 50123);
    }
}

}  // namespace
