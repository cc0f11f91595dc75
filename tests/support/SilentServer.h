#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tav::test {

// A loopback socket that takes connections (the system completes them) and never answers: a
// scheduler that is restarting or stuck. Closed with the object, which ends every exchange with it.
class TSilentServer {
public:
    TSilentServer() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (FFd >= 0 && (::bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
                         ::listen(FFd, 16) != 0)) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~TSilentServer() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    bool Listening() const { return FFd >= 0; }
    // "127.0.0.1:<port>", as CUPS_SERVER takes it.
    QByteArray Address() const {
        sockaddr_in address{};
        socklen_t size = sizeof(address);
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &size);
        return "127.0.0.1:" + QByteArray::number(ntohs(address.sin_port));
    }

private:
    int FFd = ::socket(AF_INET, SOCK_STREAM, 0);
};

} // namespace tav::test
