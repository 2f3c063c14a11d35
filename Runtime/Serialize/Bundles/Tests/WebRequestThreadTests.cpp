// Requests against a server of the test's own on 127.0.0.1 (plain and TLS),
// a closed loopback port, a local proxy and a FIFO behind a file:// URL.

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Serialize/Bundles/Tests/WebRequestTestServer.h"
#include "Runtime/Serialize/Bundles/WebRequestDirect.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Bundles/WebStreamWriter.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Reported messages, from any thread.
std::mutex s_MessagesLock;
std::vector<std::string> s_Messages;
bool CaptureListener(int, const char* format, va_list args)
{
    char buffer[2048];
    vsnprintf(buffer, sizeof(buffer), format, args);
    std::string text(buffer);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::lock_guard<std::mutex> lock(s_MessagesLock);
    s_Messages.push_back(text);
    return true;
}

std::vector<std::string> TakeMessages()
{
    std::lock_guard<std::mutex> lock(s_MessagesLock);
    std::vector<std::string> out;
    out.swap(s_Messages);
    return out;
}

bool WaitUntil(const std::function<bool()>& condition, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What the frame loop does: update the web streams while waiting.
bool WaitForDone(WWW* request, double seconds = 10.0)
{
    return WaitUntil(
        [request] {
            UpdateAllWebStreams();
            return request->IsDone();
        },
        seconds);
}

std::string Text(WWW* request)
{
    return std::string(reinterpret_cast<const char*>(request->GetData()), request->GetSize());
}

std::string ErrorOf(WWW* request)
{
    const char* error = request->GetError();
    return error ? error : "";
}

int ResultOf(WWW* request)
{
    return static_cast<WWWDirect*>(request)->GetResult();
}

// Owns one reference.
struct Request
{
    explicit Request(WWW* www) : www(www) {}
    Request(const std::string& url, const WWWHeaders& headers = WWWHeaders())
        : www(WWW::Create(url.c_str(), nullptr, -1, headers))
    {
    }
    ~Request()
    {
        if (www)
            www->Release();
    }
    WWW* operator->() const { return www; }
    WWW* www;
};

std::string Pattern(size_t size)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = char((i * 131 + 7) & 0xFF);
    return body;
}

// Sends head then body in pieces with a pause between them, stopping when
// the client goes away or the server stops.
TestHttpServer::Handler Trickle(std::string head, std::string body, size_t piece, int pauseMilliseconds)
{
    return [=](TestHttpConnection& connection, const TestHttpRequest&) {
        if (!connection.Send(head))
            return;
        for (size_t at = 0; at < body.size(); at += piece)
        {
            if (!connection.Send(body.data() + at, std::min(piece, body.size() - at)))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
        }
    };
}

class WebRequestTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        TakeMessages();
        AddLogListener(&CaptureListener);
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
    }
};
} // namespace

TEST_F(WebRequestTest, SendsVersionHeaderOnlyToHttpUrlsWithUserAgentAndIdentityEncoding)
{
    TestHttpServer server;
    server.Route("/hello", [](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send(TestHttpServer::Response(200, "OK", "hello body", "X-Answer: 42\r\n"));
    });

    WWWHeaders headers;
    headers["X-Custom"] = "custom value";
    headers["X-Kavio-Version"] = "caller's value";
    {
        Request request(server.Url("/hello"), headers);
        ASSERT_TRUE(WaitForDone(request.www));
        EXPECT_EQ(Text(request.www), "hello body");
        EXPECT_EQ(ResultOf(request.www), 0);
        EXPECT_EQ(request->GetError(), nullptr);
        EXPECT_EQ(request->GetProgress(), 1.0f);
        EXPECT_EQ(request->GetETA(), 0.0f);
        EXPECT_TRUE(request->HasDownloadedOrMayBlock());
        EXPECT_EQ(request->GetWebStream(), nullptr);
        const std::string responseHeaders = request->GetResponseHeaders();
        EXPECT_EQ(responseHeaders.rfind("HTTP/1.1 200 OK\r\n\r\n", 0), 0u) << responseHeaders;
        EXPECT_NE(responseHeaders.find("X-Answer: 42\r\n\r\n"), std::string::npos);
    }
    SetWWWUserAgentMaker("mailto:maker@kavio.invalid");
    {
        // The scheme test is case-sensitive: "HTTP://" gets no version header.
        std::string upper = server.Url("/hello");
        upper.replace(0, 4, "HTTP");
        Request request(upper);
        ASSERT_TRUE(WaitForDone(request.www));
        EXPECT_EQ(Text(request.www), "hello body");
    }

    std::vector<TestHttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].Header("X-Kavio-Version"), "4.5.1f3");
    EXPECT_EQ(seen[0].Header("X-Custom"), "custom value");
    EXPECT_EQ(seen[0].Header("User-Agent"), "KavioPlayer/4.5.1f3 (http://maker.invalid)");
    EXPECT_EQ(seen[0].Header("Accept-Encoding"), "identity");
    EXPECT_FALSE(seen[1].HasHeader("X-Kavio-Version"));
    EXPECT_EQ(seen[1].Header("User-Agent"), "KavioPlayer/4.5.1f3 (mailto:maker@kavio.invalid)");
    EXPECT_EQ(seen[1].Header("Accept-Encoding"), "identity");
}

TEST_F(WebRequestTest, StatusOfTheFinalResponseDecidesTheError)
{
    TestHttpServer server;
    auto redirect = [](const std::string& to) {
        return [to](TestHttpConnection& c, const TestHttpRequest&) {
            c.Send(TestHttpServer::Response(302, "Found", "moved", "Location: " + to + "\r\n"));
        };
    };
    auto answer = [](int status, const std::string& reason, const std::string& body) {
        return [=](TestHttpConnection& c, const TestHttpRequest&) {
            c.Send(TestHttpServer::Response(status, reason, body));
        };
    };
    server.Route("/to-final", redirect("/final"));
    server.Route("/to-missing", redirect("/missing"));
    server.Route("/final", answer(200, "OK", "final body"));
    server.Route("/missing", answer(404, "Not Found", "missing body"));
    server.Route("/bad", answer(400, "Bad Request", "bad body"));
    server.Route("/odd", answer(399, "Odd", "odd body"));

    struct Case
    {
        const char* path;
        const char* error; // null: success
        const char* body;
        int statusLines;
    };
    const Case cases[] = {
        {"/to-final", nullptr, "final body", 2},
        {"/to-missing", "404 Not Found\r", "missing body", 2},
        {"/missing", "404 Not Found\r", "missing body", 1},
        {"/bad", "400 Bad Request\r", "bad body", 1},
        {"/odd", nullptr, "odd body", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Request request(server.Url(c.path));
        ASSERT_TRUE(WaitForDone(request.www));
        EXPECT_EQ(ResultOf(request.www), 0);
        EXPECT_EQ(ErrorOf(request.www), c.error ? c.error : "");
        // The body is collected even with an error status.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->GetPartialData()), request->GetPartialSize()),
                  c.body);
        const std::string headers = request->GetResponseHeaders();
        int statusLines = 0;
        for (size_t at = headers.find("HTTP/1.1 "); at != std::string::npos; at = headers.find("HTTP/1.1 ", at + 1))
            ++statusLines;
        EXPECT_EQ(statusLines, c.statusLines) << headers;
        TakeMessages();
        EXPECT_EQ(request->HasDownloadedOrMayBlock(), c.error == nullptr);
        std::vector<std::string> messages = TakeMessages();
        if (c.error)
        {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], std::string("You are trying to load data from a www stream which had the "
                                               "following error when downloading.\n") +
                                       c.error);
        }
        else
            EXPECT_TRUE(messages.empty());
    }
}

TEST_F(WebRequestTest, PostBodiesArriveAndRefusedBodiesStartNothing)
{
    TestHttpServer server;
    server.Route("/post", [](TestHttpConnection& c, const TestHttpRequest& r) {
        c.Send(TestHttpServer::Response(200, "OK", "got " + std::to_string(r.body.size())));
    });
    server.Route("/post-fails", [](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send(TestHttpServer::Response(500, "Internal Server Error", ""));
    });
    server.Route("/post-moved", [](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send(TestHttpServer::Response(307, "Temporary Redirect", "", "Location: /post\r\n"));
    });
    const std::string body = Pattern(3000); // holds NUL bytes

    for (const char* path : {"/post", "/post-moved"})
    {
        SCOPED_TRACE(path);
        Request request(WWW::Create(server.Url(path).c_str(), body.data(), int(body.size()), WWWHeaders()));
        ASSERT_TRUE(WaitForDone(request.www));
        EXPECT_EQ(request->GetError(), nullptr);
        EXPECT_EQ(Text(request.www), "got 3000");
        EXPECT_EQ(request->GetUploadProgress(), 1.0f);
    }
    std::vector<TestHttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    for (const TestHttpRequest& r : seen)
    {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.Header("Content-Length"), "3000");
        EXPECT_TRUE(r.body == body);
    }
    {
        // A "100 Continue" before the real answer does not hide its status.
        WWWHeaders expect;
        expect["Expect"] = "100-continue";
        Request request(WWW::Create(server.Url("/post-fails").c_str(), body.data(), int(body.size()), expect));
        ASSERT_TRUE(WaitForDone(request.www));
        EXPECT_EQ(ErrorOf(request.www), "500 Internal Server Error\r");
    }
    {
        // Data with a negative length is a GET.
        Request request(WWW::Create(server.Url("/post").c_str(), body.data(), -1, WWWHeaders()));
        ASSERT_TRUE(WaitForDone(request.www));
        EXPECT_EQ(server.Requests().back().method, "GET");
    }

    const size_t before = server.RequestCount();
    struct Refusal
    {
        const void* data;
        int length;
        const char* error;
    };
    const Refusal refusals[] = {
        {nullptr, 5, "Internal error when creating request. Post data is NULL but length is larger than 0"},
        {body.data(), 0, "Error when creating request. POST request with a zero-sized post buffer is not supported."},
    };
    for (const Refusal& r : refusals)
    {
        Request request(WWW::Create(server.Url("/post").c_str(), r.data, r.length, WWWHeaders()));
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(ErrorOf(request.www), r.error);
        EXPECT_EQ(ResultOf(request.www), -1);
        EXPECT_EQ(request->GetProgress(), 1.0f);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.RequestCount(), before);
}

TEST_F(WebRequestTest, ProgressAndDoneArePolledWhileBytesArrive)
{
    TestHttpServer server;
    const std::string body = Pattern(160000);
    server.Route("/slow", Trickle("HTTP/1.1 200 OK\r\nContent-Length: 160000\r\nConnection: close\r\n\r\n", body,
                                  8000, 10));
    Request request(server.Url("/slow"));
    // Far from done (the body takes 200 ms to trickle in).
    EXPECT_FALSE(request->HasDownloadedOrMayBlock());
    std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "You are trying to load data from a www stream which has not completed the download "
                           "yet.\nYou need to yield the download or wait until isDone returns true.");
    float last = 0.0f;
    bool sawPartial = false;
    bool partialConsistent = true;
    while (!request->IsDone())
    {
        const float progress = request->GetProgress();
        const float eta = request->GetETA();
        EXPECT_GE(progress, last);
        EXPECT_LE(progress, 1.0f);
        EXPECT_FALSE(std::isnan(eta));
        EXPECT_GE(eta, 0.0f);
        last = progress;
        sawPartial = sawPartial || (progress > 0.0f && progress < 1.0f);
        request->LockPartialData();
        const uint32_t size = request->GetPartialSize();
        if (size > 0)
            partialConsistent = partialConsistent && std::memcmp(request->GetPartialData(), body.data(), size) == 0;
        request->UnlockPartialData();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_TRUE(sawPartial);
    EXPECT_TRUE(partialConsistent);
    EXPECT_EQ(request->GetProgress(), 1.0f);
    EXPECT_EQ(request->GetETA(), 0.0f);
    EXPECT_TRUE(Text(request.www) == body);
}

TEST_F(WebRequestTest, ContentLengthSizesTheBufferOnceBeforeTheBody)
{
    TestHttpServer server;
    server.Route("/million", Trickle("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n",
                                     std::string(1000000, 'm'), 65536, 0));
    // A negative length is never taken as a (huge) unsigned size.
    server.Route("/negative", [](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: -5\r\nConnection: close\r\n\r\nfive!");
    });
    Request request(server.Url("/million"));
    ASSERT_TRUE(WaitForDone(request.www));
    WWWDirect* direct = static_cast<WWWDirect*>(request.www);
    EXPECT_EQ(direct->GetSize(), 1000000u);
    EXPECT_EQ(direct->GetCapacity(), 1000000u);
    EXPECT_EQ(direct->GetExpectedSize(), 1000000u);

    Request negative(server.Url("/negative"));
    ASSERT_TRUE(WaitForDone(negative.www));
    EXPECT_LT(static_cast<WWWDirect*>(negative.www)->GetCapacity(), 1000u);
}

TEST_F(WebRequestTest, CancelAndReleaseStopARunningDownload)
{
    TestHttpServer server;
    server.Route("/drip", Trickle("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n",
                                  std::string(1000000, 'd'), 100, 10));
    {
        Request request(server.Url("/drip"));
        ASSERT_TRUE(WaitUntil([&] { return request->GetPartialSize() > 0; }, 5.0));
        request->Cancel();
        ASSERT_TRUE(WaitForDone(request.www, 3.0));
        EXPECT_EQ(ErrorOf(request.www), "WWW request was cancelled");
        // The worker sees the abort in whichever callback runs first: the body
        // callback's short count or the progress callback's refusal.
        EXPECT_TRUE(ResultOf(request.www) == CURLE_WRITE_ERROR || ResultOf(request.www) == CURLE_ABORTED_BY_CALLBACK)
            << ResultOf(request.www);
        EXPECT_FALSE(request->HasDownloadedOrMayBlock());
    }
    {
        // The last Release aborts and joins the worker before freeing it.
        WWW* request = WWW::Create(server.Url("/drip").c_str(), nullptr, -1, WWWHeaders());
        ASSERT_TRUE(WaitUntil([&] { return request->GetPartialSize() > 0; }, 5.0));
        const double start = GetElapsedSeconds();
        request->Release();
        EXPECT_LT(GetElapsedSeconds() - start, 3.0);
    }
}

TEST_F(WebRequestTest, BrokenTransfersEndWithAClearErrorAndNoHang)
{
    SetWWWLowSpeedLimit(1000, 1);
    TestHttpServer server;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n";
    server.Route("/drop", [&](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send(head);
        c.Send(Pattern(30000));
    });
    server.Route("/stall", [&](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send(head);
        c.Send(Pattern(1000));
        c.WaitForPeerClose(10.0);
    });
    server.Route("/short-length", [](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789abcdefghij");
    });
    // A redirect loop ends after a bounded number of hops.
    server.Route("/loop", [](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send(TestHttpServer::Response(302, "Found", "", "Location: /loop\r\n"));
    });
    const int closedPort = ClosedLoopbackPort();

    struct Case
    {
        std::string url;
        int result;
        uint32_t size;
    };
    const Case cases[] = {
        {server.Url("/drop"), CURLE_PARTIAL_FILE, 30000},
        {server.Url("/stall"), CURLE_OPERATION_TIMEDOUT, 1000},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", CURLE_COULDNT_CONNECT, 0},
        {server.Url("/short-length"), CURLE_OK, 10},
        {server.Url("/loop"), CURLE_TOO_MANY_REDIRECTS, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        Request request(c.url);
        ASSERT_TRUE(WaitForDone(request.www, 8.0));
        EXPECT_EQ(ResultOf(request.www), c.result);
        EXPECT_EQ(request->GetPartialSize(), c.size);
        EXPECT_EQ(request->GetProgress(), 1.0f);
        if (c.result == CURLE_OK)
            EXPECT_EQ(request->GetError(), nullptr);
        else
        {
            // libcurl's own message (from its CURL_ERROR_SIZE buffer).
            const std::string error = ErrorOf(request.www);
            EXPECT_FALSE(error.empty());
            EXPECT_NE(error, "No error");
            EXPECT_FALSE(request->HasDownloadedOrMayBlock());
        }
    }
}

TEST_F(WebRequestTest, HttpsVerifiesThePeerAgainstTheGivenAuthority)
{
    TestHttpServer server(true);
    ASSERT_FALSE(server.CertificateFile().empty());
    server.Route("/secure", [](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send(TestHttpServer::Response(200, "OK", "secure body"));
    });
    {
        // The system authorities do not know the test's certificate.
        Request request(server.Url("/secure"));
        ASSERT_TRUE(WaitForDone(request.www));
        EXPECT_EQ(ResultOf(request.www), CURLE_PEER_FAILED_VERIFICATION);
        EXPECT_NE(request->GetError(), nullptr);
    }
    SetWWWCertificateAuthorityFile(server.CertificateFile());
    {
        Request request(server.Url("/secure"));
        ASSERT_TRUE(WaitForDone(request.www));
        EXPECT_EQ(ErrorOf(request.www), "");
        EXPECT_EQ(Text(request.www), "secure body");
    }
    std::vector<TestHttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("X-Kavio-Version"), "4.5.1f3");
}

TEST_F(WebRequestTest, WebStreamBodyDecodesWhileItDownloads)
{
    WebStreamWriterFile first = {"first", std::vector<uint8_t>(50000, 0x11)};
    WebStreamWriterFile second = {"second", std::vector<uint8_t>(300000, 0x22)};
    for (size_t i = 0; i < second.data.size(); ++i)
        second.data[i] = uint8_t(i * 7);
    WebStreamWriterOptions options;
    options.filesPerLevel = {1, 1};
    const std::vector<uint8_t> stream = WriteWebStream({first, second}, options);
    ASSERT_FALSE(stream.empty());

    // The server sends the first 140,000 bytes (one whole 131,072-byte
    // decoder block holding the header, the directory and the first file),
    // then waits for the test to let it send the rest.
    std::atomic<bool> gate(false);
    TestHttpServer server;
    server.Route("/bundle", [&](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(stream.size()) + "\r\nConnection: close\r\n\r\n");
        c.Send(stream.data(), 140000);
        WaitUntil([&] { return gate.load() || server.Stopping(); }, 10.0);
        c.Send(stream.data() + 140000, stream.size() - 140000);
    });

    Request request(server.Url("/bundle"));
    ASSERT_TRUE(WaitUntil([&] { return request->GetWebStream() != nullptr; }, 5.0));
    WebStream* webStream = request->GetWebStream();
    ASSERT_TRUE(WaitUntil(
        [&] {
            webStream->UpdateProgress();
            return webStream->GetCompletedLevels() >= 1;
        },
        5.0));
    EXPECT_FALSE(request->IsRequestDone());
    EXPECT_FALSE(request->IsDone());
    gate.store(true);

    ASSERT_TRUE(WaitForDone(request.www));
    EXPECT_EQ(request->GetError(), nullptr);
    request->BlockUntilDone();
    EXPECT_EQ(request->GetSize(), stream.size());
    WebStreamSink* sink = webStream->GetSink();
    ASSERT_NE(sink, nullptr);
    Mutex::AutoLock lock(sink->GetLock());
    const std::vector<WebStreamFileEntry>& files = sink->GetFileList();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "first");
    EXPECT_TRUE(ReadWebStreamFileData(files[0]) == first.data);
    EXPECT_EQ(files[1].name, "second");
    EXPECT_TRUE(ReadWebStreamFileData(files[1]) == second.data);
}

TEST_F(WebRequestTest, DroppedWebStreamDownloadIsDoneWithItsError)
{
    WebStreamWriterFile file = {"only", std::vector<uint8_t>(400000, 0x33)};
    const std::vector<uint8_t> stream = WriteWebStream({file}, WebStreamWriterOptions());
    TestHttpServer server;
    server.Route("/cut", [&](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(stream.size()) + "\r\nConnection: close\r\n\r\n");
        c.Send(stream.data(), 200000);
    });
    Request request(server.Url("/cut"));
    ASSERT_TRUE(WaitForDone(request.www));
    EXPECT_NE(request->GetWebStream(), nullptr);
    EXPECT_EQ(ResultOf(request.www), CURLE_PARTIAL_FILE);
    EXPECT_FALSE(ErrorOf(request.www).empty());
    request->BlockUntilDone(); // returns: the stream's decoder was ended
}

TEST_F(WebRequestTest, ProxyFromTheEnvironmentIsUsedAndItsCredentialsAreNotLogged)
{
    // The "proxy" is the test's server: the request for a host that does not
    // exist reaches it in absolute form, and nothing leaves the machine.
    TestHttpServer proxy;
    proxy.Route("http://proxied.invalid/page", [](TestHttpConnection& c, const TestHttpRequest&) {
        c.Send(TestHttpServer::Response(200, "OK", "via proxy"));
    });
    const std::string value = "http://user:secret@127.0.0.1:" + std::to_string(proxy.Port());
    setenv("KAVIO_PROXYSERVER", value.c_str(), 1);
    testing::internal::CaptureStdout();
    {
        Request request(std::string("http://proxied.invalid/page"));
        WaitForDone(request.www);
        EXPECT_EQ(ErrorOf(request.www), "");
        EXPECT_EQ(Text(request.www), "via proxy");
    }
    const std::string log = testing::internal::GetCapturedStdout();
    unsetenv("KAVIO_PROXYSERVER");

    EXPECT_NE(log.find("Setting up proxyserver from KAVIO_PROXYSERVER environment variable. Setting to: "
                       "http://****@127.0.0.1:" +
                       std::to_string(proxy.Port()) + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("secret"), std::string::npos);
    std::vector<TestHttpRequest> seen = proxy.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ="); // user:secret
}

TEST_F(WebRequestTest, UnfinishedFileUrlMayBlockWithoutAMessage)
{
    const std::string path = GetTemporaryFolder() + "/web-request-fifo-" + std::to_string(getpid());
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    Request request("file://" + path);
    EXPECT_FALSE(request->IsDone());
    EXPECT_TRUE(request->HasDownloadedOrMayBlock());
    EXPECT_TRUE(TakeMessages().empty());

    const int writer = open(path.c_str(), O_WRONLY); // meets libcurl's reader
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "fifo data", 9), 9);
    close(writer);
    EXPECT_EQ(Text(request.www), "fifo data");
    EXPECT_EQ(request->GetError(), nullptr);
    unlink(path.c_str());
}

TEST(WebRequestEstimate, TimeRemainingNeverDividesByZero)
{
    const double now = GetElapsedSeconds();
    EXPECT_TRUE(std::isinf(EstimateTimeRemaining(0, 1000, now)));
    EXPECT_EQ(EstimateTimeRemaining(1000, 1000, now), 0.0f);
    EXPECT_EQ(EstimateTimeRemaining(2000, 1000, now), 0.0f);
    // Elapsed is at least 0.1 s: 900 bytes left at 100 bytes per 0.1 s.
    EXPECT_NEAR(EstimateTimeRemaining(100, 1000, now + 5.0), 0.9f, 1e-4f);
    // 1 s for 250 bytes: 750 left take 3 s.
    EXPECT_NEAR(EstimateTimeRemaining(250, 1000, GetElapsedSeconds() - 1.0), 3.0f, 0.05f);
}

TEST(WebRequestProxyText, CredentialsAreMasked)
{
    const char* cases[][2] = {
        {"http://user:secret@proxy.invalid:3128", "http://****@proxy.invalid:3128"},
        {"user:secret@proxy.invalid:3128", "****@proxy.invalid:3128"},
        {"http://us@r:p@ss@proxy.invalid/path@x", "http://****@proxy.invalid/path@x"},
        {"socks5://proxy.invalid:1080", "socks5://proxy.invalid:1080"},
        {"proxy.invalid:8080", "proxy.invalid:8080"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(RedactProxyCredentials(c[0]), c[1]) << c[0];
}
