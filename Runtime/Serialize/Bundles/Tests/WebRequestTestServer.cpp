#include "Runtime/Serialize/Bundles/Tests/WebRequestTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const int kReadTimeoutSeconds = 5;
const double kServerLifetimeSeconds = 60.0;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

int BindLoopback(int& port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}
} // namespace

std::string TestHttpRequest::Header(const std::string& name) const
{
    auto found = headers.find(Lower(name));
    return found == headers.end() ? std::string() : found->second;
}

bool TestHttpRequest::HasHeader(const std::string& name) const
{
    return headers.count(Lower(name)) != 0;
}

bool TestHttpConnection::Send(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        ssize_t sent = m_Ssl ? SSL_write(m_Ssl, bytes, int(size)) : send(m_Socket, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

bool TestHttpConnection::Receive(std::string& buffer)
{
    char chunk[4096];
    ssize_t got = m_Ssl ? SSL_read(m_Ssl, chunk, sizeof(chunk)) : recv(m_Socket, chunk, sizeof(chunk), 0);
    if (got <= 0)
        return false;
    buffer.append(chunk, size_t(got));
    return true;
}

bool TestHttpConnection::WaitForPeerClose(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd entry = {m_Socket, POLLIN, 0};
        if (poll(&entry, 1, 20) > 0)
        {
            char byte;
            if (recv(m_Socket, &byte, 1, MSG_PEEK) <= 0)
                return true;
            recv(m_Socket, &byte, 1, 0); // unexpected data: drop it
        }
    }
    return false;
}

TestHttpServer::TestHttpServer(bool tls) : m_Listener(-1), m_Port(0), m_Stop(false), m_TlsContext(nullptr)
{
    if (tls && !MakeCertificate())
        return;
    m_Listener = BindLoopback(m_Port);
    if (m_Listener < 0 || listen(m_Listener, 16) != 0)
        return;
    m_Thread = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer()
{
    m_Stop.store(true);
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Listener >= 0)
        close(m_Listener);
    if (m_TlsContext)
        SSL_CTX_free(m_TlsContext);
    if (!m_CertificateFile.empty())
        std::remove(m_CertificateFile.c_str());
}

bool TestHttpServer::MakeCertificate()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    bool ok = key != nullptr && certificate != nullptr;
    if (ok)
    {
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        const char* extensions[][2] = {{"subjectAltName", "IP:127.0.0.1"}, {"basicConstraints", "critical,CA:TRUE"}};
        for (auto& extension : extensions)
        {
            X509_EXTENSION* made = X509V3_EXT_conf(nullptr, &context, extension[0], extension[1]);
            ok = ok && made != nullptr && X509_add_ext(certificate, made, -1) == 1;
            X509_EXTENSION_free(made);
        }
        ok = ok && X509_sign(certificate, key, EVP_sha256()) > 0;
    }
    if (ok)
    {
        const char* folder = std::getenv("TMPDIR");
        m_CertificateFile = std::string(folder && *folder ? folder : "/tmp") + "/web-request-test-ca-" +
                            std::to_string(getpid()) + ".pem";
        FILE* file = std::fopen(m_CertificateFile.c_str(), "w");
        ok = file != nullptr && PEM_write_X509(file, certificate) == 1;
        if (file)
            std::fclose(file);
    }
    if (ok)
    {
        m_TlsContext = SSL_CTX_new(TLS_server_method());
        ok = m_TlsContext != nullptr && SSL_CTX_use_certificate(m_TlsContext, certificate) == 1 &&
             SSL_CTX_use_PrivateKey(m_TlsContext, key) == 1;
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    return ok;
}

void TestHttpServer::Route(const std::string& target, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Routes[target] = std::move(handler);
}

std::string TestHttpServer::Url(const std::string& path) const
{
    return std::string(m_TlsContext ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::vector<TestHttpRequest> TestHttpServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Requests;
}

size_t TestHttpServer::RequestCount()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Requests.size();
}

std::string TestHttpServer::Response(int status, const std::string& reason, const std::string& body,
                                     const std::string& extraHeaders)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

void TestHttpServer::Serve()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kServerLifetimeSeconds);
    while (!m_Stop.load() && std::chrono::steady_clock::now() < end)
    {
        pollfd entry = {m_Listener, POLLIN, 0};
        if (poll(&entry, 1, 20) <= 0)
            continue;
        int socket = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        timeval timeout = {kReadTimeoutSeconds, 0};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        HandleConnection(socket);
        close(socket);
    }
    m_Stop.store(true);
}

void TestHttpServer::HandleConnection(int socket)
{
    SSL* ssl = nullptr;
    if (m_TlsContext)
    {
        ssl = SSL_new(m_TlsContext);
        SSL_set_fd(ssl, socket);
        if (SSL_accept(ssl) != 1)
        {
            SSL_free(ssl);
            return;
        }
    }
    TestHttpConnection connection(socket, ssl);
    TestHttpRequest request;
    if (ReadRequest(connection, request))
    {
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Requests.push_back(request);
            auto found = m_Routes.find(request.target);
            if (found != m_Routes.end())
                handler = found->second;
        }
        if (handler)
            handler(connection, request);
        else
            connection.Send(Response(404, "Not Found", "no such target"));
    }
    if (ssl)
    {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
}

bool TestHttpServer::ReadRequest(TestHttpConnection& connection, TestHttpRequest& request)
{
    std::string buffer;
    size_t headerEnd;
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos)
        if (buffer.size() > 65536 || !connection.Receive(buffer))
            return false;
    const std::string head = buffer.substr(0, headerEnd + 2);
    const size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t first = requestLine.find(' ');
    const size_t second = requestLine.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return false;
    request.method = requestLine.substr(0, first);
    request.target = requestLine.substr(first + 1, second - first - 1);
    request.headerBlock = head.substr(lineEnd + 2);
    for (size_t at = lineEnd + 2; at < head.size();)
    {
        const size_t next = head.find("\r\n", at);
        const std::string line = head.substr(at, next - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
        at = next + 2;
    }
    buffer.erase(0, headerEnd + 4);
    const size_t length = size_t(std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10));
    if (length > 0 && Lower(request.Header("Expect")) == "100-continue" && buffer.empty())
        connection.Send("HTTP/1.1 100 Continue\r\n\r\n");
    while (buffer.size() < length)
        if (!connection.Receive(buffer))
            return false;
    request.body = buffer.substr(0, length);
    return true;
}

int ClosedLoopbackPort()
{
    int port = 0;
    int fd = BindLoopback(port);
    if (fd >= 0)
        close(fd);
    return port;
}
