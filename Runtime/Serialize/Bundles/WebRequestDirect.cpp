#include "Runtime/Serialize/Bundles/WebRequestDirect.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Bundles/WebStreamHeader.h"

static_assert(CURL_ERROR_SIZE >= 256, "libcurl's error buffer size");

namespace
{
const char kOutOfMemoryMessage[] = "WWW: out of memory";
// A redirect loop must end: libcurl of this generation follows without limit
// unless told otherwise.
const long kMaxRedirects = 30;

void InitializeCurlOnce()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

WWWDirect::WWWDirect(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
                     int cacheVersion, uint32_t crc)
    : WWW(cached, cacheVersion, crc), m_Capacity(0), m_Size(0), m_Buffer(nullptr), m_Abort(false), m_Progress(0.0f),
      m_UploadProgress(0.0f), m_ExpectedSize(0), m_TimeRemaining(std::numeric_limits<float>::infinity()),
      m_StartTime(GetElapsedSeconds()), m_PostData(nullptr), m_PostLength(-1), m_PostOffset(0), m_Url(strdup(url)),
      m_Result(0), m_StatusError(nullptr), m_StreamAnnouncedSize(0), m_LowSpeedLimit(0), m_LowSpeedTime(0)
{
    m_CurlError[0] = '\0';
    CopyWWWSettings(m_UserAgent, m_CertificateAuthorityFile, m_LowSpeedLimit, m_LowSpeedTime);

    const char* refusal = nullptr;
    if (postData == nullptr && postLength >= 1)
        refusal = "Internal error when creating request. Post data is NULL but length is larger than 0";
    else if (postData != nullptr && postLength == 0)
        refusal = "Error when creating request. POST request with a zero-sized post buffer is not supported.";
    else if (m_Url == nullptr)
        refusal = kOutOfMemoryMessage;
    else if (postData != nullptr && postLength > 0)
    {
        m_PostData = static_cast<uint8_t*>(std::malloc(size_t(postLength)));
        if (m_PostData == nullptr)
            refusal = kOutOfMemoryMessage;
        else
        {
            std::memcpy(m_PostData, postData, size_t(postLength));
            m_PostLength = postLength;
        }
    }
    if (refusal != nullptr)
    {
        SetError(refusal);
        m_Result.store(-1, std::memory_order_release);
        m_Progress.store(1.0f, std::memory_order_release);
        return;
    }

    m_Headers = headers;
    m_Thread.SetName("WWW");
    m_Thread.Run(WorkerThreadEntry, this);
}

WWWDirect::~WWWDirect()
{
    m_Abort.store(true, std::memory_order_release);
    m_Thread.WaitForExit();
    if (WebStream* stream = GetWebStream())
    {
        stream->Stop();
        stream->Release();
    }
    std::free(m_Buffer);
    std::free(m_PostData);
    std::free(m_Url);
}

void* WWWDirect::WorkerThreadEntry(void* request)
{
    WWWDirect* self = static_cast<WWWDirect*>(request);
    const int result = self->Perform();
    self->m_Result.store(result, std::memory_order_release);
    if (!self->m_Abort.load(std::memory_order_acquire) && self->GetError() == nullptr)
        self->FeedWebStream(true);
    else if (WebStream* stream = self->GetWebStream())
        // The stream will never receive its last bytes: end its decoder so
        // that waiting for it cannot hang (this thread made the stream).
        stream->Stop();
    return nullptr;
}

int WWWDirect::Perform()
{
    InitializeCurlOnce();
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return 1;

    curl_easy_setopt(curl, CURLOPT_URL, m_Url);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WWWDirect::WriteCallback);

    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "identity");

    if (m_PostData != nullptr)
    {
        m_PostOffset = 0;
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(m_PostLength));
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &WWWDirect::ReadCallback);
        // A redirect keeping the method (307, 308) sends the body again.
        curl_easy_setopt(curl, CURLOPT_SEEKDATA, this);
        curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &WWWDirect::SeekCallback);
        m_Headers["Content-Length"] = Format("%d", m_PostLength);
    }

    curl_slist* headerList = nullptr;
    for (const WWWHeaders::value_type& header : m_Headers)
        headerList = curl_slist_append(headerList, (header.first + ": " + header.second).c_str());
    if (headerList != nullptr)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);

    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WWWDirect::ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_CurlError);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_UserAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WWWDirect::HeaderCallback);

    if (!m_CertificateAuthorityFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_CertificateAuthorityFile.c_str());
    if (m_LowSpeedTime > 0)
    {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, long(m_LowSpeedLimit));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(m_LowSpeedTime));
    }

    SetUpProxy(curl);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headerList);

    m_Progress.store(1.0f, std::memory_order_release);
    m_UploadProgress.store(1.0f, std::memory_order_release);
    m_TimeRemaining.store(0.0f, std::memory_order_release);

    if (result != CURLE_OK)
    {
        // libcurl's message, or its code's text when it wrote none: a failed
        // transfer never looks like a success.
        m_CurlError[CURL_ERROR_SIZE - 1] = '\0';
        const std::string text = m_CurlError[0] != '\0' ? m_CurlError : curl_easy_strerror(result);
        if (GetError() == nullptr)
            ReplaceErrorIf(nullptr, &text);
    }
    return int(result);
}

void WWWDirect::SetUpProxy(CURL* curl)
{
    // Without the variable libcurl follows the system configuration on its
    // own: http_proxy, https_proxy, all_proxy and no_proxy.
    const char* proxy = std::getenv("KAVIO_PROXYSERVER");
    if (proxy == nullptr)
        return;
    // Credentials in the value are never written to the log.
    PrintToLog("Setting up proxyserver from KAVIO_PROXYSERVER environment variable. Setting to: %s\n",
               RedactProxyCredentials(proxy).c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy);
}

// ---------------------------------------------------------------- body

bool WWWDirect::GrowBuffer(uint32_t newCapacity)
{
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(m_Buffer, newCapacity));
    if (grown == nullptr)
    {
        ErrorString(kOutOfMemoryMessage);
        return false;
    }
    m_Buffer = grown;
    m_Capacity = newCapacity;
    return true;
}

uint32_t WWWDirect::Append(const uint8_t* data, uint32_t count)
{
    const uint32_t size = m_Size.load(std::memory_order_relaxed);
    const uint64_t needed = uint64_t(size) + count;
    if (needed > std::numeric_limits<uint32_t>::max())
    {
        ErrorString(kOutOfMemoryMessage);
        return 0;
    }
    if (needed > m_Capacity)
    {
        Mutex::AutoLock lock(m_Lock);
        uint32_t target = m_ExpectedSize.load(std::memory_order_relaxed);
        if (target == 0)
            target = m_StreamAnnouncedSize;
        uint64_t capacity;
        if (uint64_t(m_Capacity) + count <= target)
            capacity = target;
        else
            capacity = uint64_t(double(m_Capacity) * 1.5 + double(count));
        capacity = std::min<uint64_t>(std::max(capacity, needed), std::numeric_limits<uint32_t>::max());
        if (!GrowBuffer(uint32_t(capacity)))
            return 0;
    }
    // The bytes are in place before the size that exposes them grows.
    std::memcpy(m_Buffer + size, data, count);
    m_Size.store(uint32_t(needed), std::memory_order_release);
    return count;
}

void WWWDirect::FeedWebStream(bool isLast)
{
    if (!m_StreamDecided)
    {
        Mutex::AutoLock lock(m_Lock);
        AssetBundleFileHeader header;
        const uint32_t size = m_Size.load(std::memory_order_relaxed);
        const int parsed = ParseStreamHeader(header, m_Buffer, m_Buffer + size);
        if (parsed == kStreamHeaderOK)
        {
            WebStream* stream = m_Cached ? new WebStream(m_Url, m_CacheVersion, m_CRC) : new WebStream(nullptr, 0, m_CRC);
            stream->SetThreadPriority(GetThreadPriority());
            stream->Retain();
            m_StreamAnnouncedSize = header.completeFileSize;
            m_WebStream.store(stream, std::memory_order_release);
            m_StreamDecided = true;
        }
        else if (parsed == kStreamHeaderInvalid || isLast)
            m_StreamDecided = true;
    }
    WebStream* stream = GetWebStream();
    if (stream == nullptr)
        return;
    Mutex::AutoLock lock(m_Lock);
    const uint32_t size = m_Size.load(std::memory_order_relaxed);
    // The stream takes int counts: a body buffered before the header was
    // complete may exceed them, so it goes in pieces.
    const uint32_t kMaxPiece = 1u << 30;
    do
    {
        const uint32_t piece = std::min(size - m_BytesFed, kMaxPiece);
        const bool last = isLast && m_BytesFed + piece == size;
        stream->Feed(m_Buffer + m_BytesFed, int(piece), last);
        m_BytesFed += piece;
    } while (m_BytesFed < size);
}

// ---------------------------------------------------------------- callbacks

size_t WWWDirect::WriteCallback(char* data, size_t size, size_t count, void* request)
{
    WWWDirect* self = static_cast<WWWDirect*>(request);
    if (self->m_Abort.load(std::memory_order_acquire))
        return 0; // any count but the one offered stops libcurl
    const size_t total = size * count;
    if (total == 0 || total > std::numeric_limits<uint32_t>::max())
        return 0;
    const uint32_t appended = self->Append(reinterpret_cast<const uint8_t*>(data), uint32_t(total));
    if (appended != 0)
        self->FeedWebStream(false);
    return appended;
}

size_t WWWDirect::HeaderCallback(char* data, size_t size, size_t count, void* request)
{
    WWWDirect* self = static_cast<WWWDirect*>(request);
    if (self->m_Abort.load(std::memory_order_acquire))
        return 0;
    const size_t length = size * count;
    const std::string line(data, length);

    // Header names are case-insensitive. Only a plain positive number that
    // fits the 32-bit size presizes the buffer.
    static const char kContentLength[] = "Content-Length:";
    const size_t prefix = sizeof(kContentLength) - 1;
    if (length > prefix && StrICmp(line.substr(0, prefix), kContentLength) == 0)
    {
        const char* number = line.c_str() + prefix;
        while (*number == ' ' || *number == '\t')
            ++number;
        if (*number >= '0' && *number <= '9')
        {
            errno = 0;
            const unsigned long long announced = std::strtoull(number, nullptr, 10);
            if (errno == 0 && announced > self->m_Capacity && announced <= std::numeric_limits<uint32_t>::max())
            {
                Mutex::AutoLock lock(self->m_Lock);
                if (!self->GrowBuffer(uint32_t(announced)))
                    return 0;
                self->m_ExpectedSize.store(uint32_t(announced), std::memory_order_release);
            }
        }
    }

    {
        Mutex::AutoLock lock(self->m_Lock);
        self->m_ResponseHeaders += line;
        self->m_ResponseHeaders += "\r\n";
    }
    self->CheckStatusLine(line.c_str(), length);
    return length;
}

void WWWDirect::CheckStatusLine(const char* line, size_t length)
{
    // Every response of the transfer (redirects, "100 Continue", an
    // authentication round) begins with its status line; the latest one
    // decides, so a redirect to a missing page fails and a 401 answered by
    // a 200 succeeds.
    if (length < 4 || std::strncmp(line, "HTTP", 4) != 0)
        return;
    std::string status(line, length);
    status = status.substr(0, status.find('\n'));
    const size_t blank = status.find(' ');
    if (blank == std::string::npos)
        return;
    const std::string rest = status.substr(blank + 1);
    const long code = std::strtol(rest.c_str(), nullptr, 10);
    if (code > 399)
    {
        const std::string* published = nullptr;
        if (ReplaceErrorIf(m_StatusError, &rest, &published))
            m_StatusError = published;
    }
    else if (m_StatusError != nullptr)
    {
        ReplaceErrorIf(m_StatusError, nullptr);
        m_StatusError = nullptr;
    }
}

size_t WWWDirect::ReadCallback(char* data, size_t size, size_t count, void* request)
{
    WWWDirect* self = static_cast<WWWDirect*>(request);
    if (self->m_Abort.load(std::memory_order_acquire))
        return CURL_READFUNC_ABORT;
    const size_t left = size_t(self->m_PostLength - self->m_PostOffset);
    const size_t copied = std::min(size * count, left);
    std::memcpy(data, self->m_PostData + self->m_PostOffset, copied);
    self->m_PostOffset += int(copied);
    return copied;
}

int WWWDirect::SeekCallback(void* request, curl_off_t offset, int origin)
{
    WWWDirect* self = static_cast<WWWDirect*>(request);
    if (origin != SEEK_SET || offset < 0 || offset > self->m_PostLength)
        return CURL_SEEKFUNC_CANTSEEK;
    self->m_PostOffset = int(offset);
    return CURL_SEEKFUNC_OK;
}

int WWWDirect::ProgressCallback(void* request, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                                curl_off_t uploaded)
{
    WWWDirect* self = static_cast<WWWDirect*>(request);
    if (self->m_Abort.load(std::memory_order_acquire))
        return 1;
    const curl_off_t maximum = curl_off_t(std::numeric_limits<uint32_t>::max());
    if (downloadTotal > 0)
    {
        self->m_ExpectedSize.store(uint32_t(std::min(downloadTotal, maximum)), std::memory_order_release);
        const float progress = float(double(downloaded) / double(downloadTotal));
        self->m_Progress.store(std::min(std::max(progress, 0.0f), 1.0f), std::memory_order_release);
        const uint32_t received = uint32_t(std::min(std::max<curl_off_t>(downloaded, 0), maximum));
        const uint32_t total = uint32_t(std::min(downloadTotal, maximum));
        self->m_TimeRemaining.store(EstimateTimeRemaining(received, total, self->m_StartTime),
                                    std::memory_order_release);
        self->m_UploadProgress.store(1.0f, std::memory_order_release);
    }
    else if (uploadTotal > 0)
    {
        const float progress = float(double(uploaded) / double(uploadTotal));
        self->m_UploadProgress.store(std::min(std::max(progress, 0.0f), 1.0f), std::memory_order_release);
    }
    return 0;
}

// ---------------------------------------------------------------- main thread

const uint8_t* WWWDirect::GetData()
{
    BlockUntilDone();
    return m_Buffer;
}

uint32_t WWWDirect::GetSize()
{
    BlockUntilDone();
    return m_Size.load(std::memory_order_acquire);
}

float WWWDirect::GetETA() const
{
    return IsRequestDone() ? 0.0f : m_TimeRemaining.load(std::memory_order_acquire);
}

void WWWDirect::Cancel()
{
    SetError(kWWWCancelledMessage);
    if (m_Thread.IsRunning())
        m_Abort.store(true, std::memory_order_release);
}

void WWWDirect::BlockUntilDone()
{
    m_Thread.WaitForExit();
    if (WebStream* stream = GetWebStream())
        stream->WaitAndUpdate();
}

void WWWDirect::SetThreadPriority(int priority)
{
    WWW::SetThreadPriority(priority);
    m_Thread.SetPriority(ThreadPriority(priority));
}
