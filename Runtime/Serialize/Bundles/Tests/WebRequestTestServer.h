#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for request tests, plain or TLS with
// a self-signed certificate made when the server starts. One thread serves
// one connection at a time: it reads a request, records it, runs the handler
// registered for its target and closes the connection. Bounded: every socket
// read times out, handlers that wait poll Stopping(), and the server stops
// by itself after a minute.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

struct TestHttpRequest
{
    std::string method;
    std::string target;
    std::string headerBlock;            // the lines after the request line, as received
    std::map<std::string, std::string> headers; // names lower-cased, values trimmed
    std::string body;

    // "" when absent; name in any case.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

class TestHttpConnection
{
public:
    TestHttpConnection(int socket, SSL* ssl) : m_Socket(socket), m_Ssl(ssl) {}
    bool Send(const std::string& bytes) { return Send(bytes.data(), bytes.size()); }
    bool Send(const void* data, size_t size);
    // Waits up to seconds for the client to close its side; true when it did.
    bool WaitForPeerClose(double seconds);

private:
    friend class TestHttpServer;
    bool Receive(std::string& buffer); // appends what arrives; false on close or timeout

    int m_Socket;
    SSL* m_Ssl;
};

class TestHttpServer
{
public:
    typedef std::function<void(TestHttpConnection&, const TestHttpRequest&)> Handler;

    // tls: serve HTTPS; CertificateFile() then names the PEM certificate a
    // client must trust (written into the temporary folder).
    explicit TestHttpServer(bool tls = false);
    ~TestHttpServer();

    // Targets are matched exactly (path with query, or the absolute URL a
    // proxy request carries); unknown targets get 404.
    void Route(const std::string& target, Handler handler);
    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const;
    std::vector<TestHttpRequest> Requests();
    size_t RequestCount();
    bool Stopping() const { return m_Stop.load(); }
    const std::string& CertificateFile() const { return m_CertificateFile; }

    // "HTTP/1.1 <status> <reason>" with Content-Length, Connection: close and
    // the extra header lines (each ending "\r\n"), then the body.
    static std::string Response(int status, const std::string& reason, const std::string& body,
                                const std::string& extraHeaders = "");

private:
    void Serve();
    void HandleConnection(int socket);
    bool ReadRequest(TestHttpConnection& connection, TestHttpRequest& request);
    bool MakeCertificate();

    int m_Listener;
    int m_Port;
    std::atomic<bool> m_Stop;
    std::mutex m_Lock; // routes and requests
    std::map<std::string, Handler> m_Routes;
    std::vector<TestHttpRequest> m_Requests;
    SSL_CTX* m_TlsContext;
    std::string m_CertificateFile;
    std::thread m_Thread;
};

// A loopback port nothing listens on (bound once, then closed).
int ClosedLoopbackPort();
