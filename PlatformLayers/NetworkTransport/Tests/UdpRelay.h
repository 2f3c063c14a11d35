#pragma once

// A UDP relay for tests between one client and a server on 127.0.0.1: it
// forwards datagrams both ways, drops them all, or corrupts the larger ones,
// on a thread of its own. The client sends to Port(); the relay remembers
// the client by the last datagram that did not come from the server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace NetworkTransportTests
{
// A UDP relay between one client and a server: it forwards, drops or
// corrupts datagrams on its own thread.
class UdpRelay
{
public:
    enum Mode
    {
        kForward,
        kDropAll,
        kCorruptLarge, // flips the last byte of datagrams above 60 bytes
    };
    explicit UdpRelay(uint16_t serverPort) : m_Server(serverPort)
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        socklen_t length = sizeof(local);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&local), &length);
        m_Port = ntohs(local.sin_port);
        m_Thread = std::thread([this] { Run(); });
    }
    ~UdpRelay()
    {
        m_Stop = true;
        m_Thread.join();
        close(m_Socket);
    }
    uint16_t Port() const { return m_Port; }
    void SetMode(Mode mode) { m_Mode = mode; }
    int Corrupted() const { return m_Corrupted; }

private:
    void Run()
    {
        sockaddr_in client = {};
        bool haveClient = false;
        std::vector<uint8_t> buffer(65536);
        while (!m_Stop)
        {
            pollfd fd = {m_Socket, POLLIN, 0};
            if (poll(&fd, 1, 5) <= 0)
                continue;
            sockaddr_in from = {};
            socklen_t length = sizeof(from);
            const ssize_t size =
                recvfrom(m_Socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (size <= 0)
                continue;
            const bool fromServer = ntohs(from.sin_port) == m_Server;
            if (!fromServer)
            {
                client = from;
                haveClient = true;
            }
            const Mode mode = m_Mode;
            if (mode == kDropAll)
                continue;
            if (mode == kCorruptLarge && size > 60)
            {
                buffer[size_t(size - 1)] ^= 0x01;
                ++m_Corrupted;
            }
            sockaddr_in to = client;
            if (!fromServer)
            {
                to = {};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                to.sin_port = htons(m_Server);
            }
            else if (!haveClient)
                continue;
            sendto(m_Socket, buffer.data(), size_t(size), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        }
    }

    int m_Socket = -1;
    uint16_t m_Server;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stop {false};
    std::atomic<Mode> m_Mode {kForward};
    std::atomic<int> m_Corrupted {0};
    std::thread m_Thread;
};

} // namespace NetworkTransportTests
