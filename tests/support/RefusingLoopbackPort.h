#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port that refuses connections for as long as this lives: bound but not
// listening, so no other test can take it meanwhile, as one could a port probed and freed.
class RefusingLoopbackPort {
public:
    RefusingLoopbackPort()
    {
        descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (descriptor_ >= 0 && ::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~RefusingLoopbackPort()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
    RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

    quint16 Port() const { return port_; }  // 0 when no port could be bound

private:
    int descriptor_ = -1;
    quint16 port_ = 0;
};
