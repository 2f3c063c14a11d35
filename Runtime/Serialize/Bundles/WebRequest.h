#pragma once

// WWW: the engine's HTTP request. A request downloads one URL (GET, or POST
// with a body) through libcurl on a worker thread of its own, collecting the
// body in a growing buffer and the response headers in a text. A body that
// begins with a web-stream header is handed to a WebStream decoder while it
// arrives.
//
// Threads:
// - the worker thread runs libcurl and its callbacks; it alone appends to the
//   body, grows the buffer and feeds the web stream;
// - the main thread (and other readers) poll IsDone, GetProgress,
//   GetUploadProgress, GetETA and GetError without any lock: these are
//   single atomic values, and an error text is published as an immutable
//   string that lives as long as the request;
// - the per-request lock (LockPartialData / UnlockPartialData) guards the
//   body buffer's reallocation, the response-header text and the handing of
//   bytes to the decoder. Bytes are copied behind the data before the size
//   that exposes them grows, so a reader holding the lock sees a consistent
//   pointer and size.
//
// Lifetime: reference-counted, starting at 1; the last Release deletes the
// request after setting abort and joining the worker thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

class WebStream;

// Request headers: name to value, names compared case-sensitively.
typedef std::map<std::string, std::string> WWWHeaders;

enum WWWType
{
    kWWWTypeDirect = 0,
    kWWWTypeCached = 2
};

// Texts of the system.
extern const char kWWWVersionHeaderName[];  // "X-Kavio-Version"
extern const char kWWWVersionHeaderValue[]; // "4.5.1f3"
extern const char kWWWUserAgentProduct[];   // "KavioPlayer/4.5.1f3"
extern const char kWWWCancelledMessage[];   // "WWW request was cancelled"

class WWW
{
public:
    // url must not be null. postLength -1 (or negative) means no body; post
    // data is copied. The headers are copied; URLs longer than 3 characters
    // beginning with "http" (case-sensitive) get "X-Kavio-Version: 4.5.1f3".
    // reserved is accepted and unused. cached, version and crc are the
    // asset-bundle cache arguments handed to an attached web stream.
    static WWW* Create(const char* url, const void* postData, int postLength, const WWWHeaders& headers,
                       bool reserved = false, bool cached = false, int cacheVersion = 0, uint32_t crc = 0);

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() const = 0;
    virtual uint32_t GetSize() = 0;
    virtual uint32_t GetPartialSize() const = 0;
    virtual float GetETA() const = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual float GetProgress() const = 0;
    virtual float GetUploadProgress() const = 0;
    // The error text, null when there is none. The text stays valid as long
    // as the request lives.
    virtual const char* GetError();
    virtual void SetError(const std::string& text);
    virtual const char* GetUrl() const = 0;
    virtual std::string GetResponseHeaders();
    virtual bool HasDownloadedOrMayBlock();
    virtual void BlockUntilDone() = 0;
    virtual int GetSecurityPolicy() const { return 1; }
    virtual int GetType() const = 0;
    virtual WebStream* GetWebStream() const { return m_WebStream.load(std::memory_order_acquire); }
    virtual bool IsCached() const;
    virtual void SetThreadPriority(int priority);
    virtual ~WWW();
    virtual bool IsRequestDone() const = 0;

    void AddRef() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    // The web stream's answer while one is attached (or true once the
    // request itself ended with an error), else IsRequestDone.
    bool IsDone();

    int GetThreadPriority() const { return m_ThreadPriority.load(std::memory_order_relaxed); }
    // The audio clip this request feeds (the clip sets and clears it); main
    // thread.
    void SetAudioClip(void* clip) { m_AudioClip = clip; }
    void* GetAudioClip() const { return m_AudioClip; }
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }

protected:
    WWW(bool cached, int cacheVersion, uint32_t crc);
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // Publishes text (or clears the error when null); answers the published
    // string. Any thread.
    const std::string* PublishError(const std::string* text);
    // Publishes text (null: clears) only while the published error is still
    // expected; answers whether it did. *published receives the new string.
    bool ReplaceErrorIf(const std::string* expected, const std::string* text, const std::string** published = nullptr);

    std::atomic<WebStream*> m_WebStream;
    bool m_StreamDecided;
    uint32_t m_BytesFed;
    bool m_Cached;
    int m_CacheVersion;
    uint32_t m_CRC;
    std::atomic<int> m_ThreadPriority;
    std::string m_ResponseHeaders; // under the request lock
    std::atomic<int> m_ReferenceCount;
    void* m_AudioClip = nullptr;

private:
    // The published error; null when none. Replaced strings are kept until
    // destruction so that a pointer a reader holds never dangles.
    std::atomic<const std::string*> m_Error;
    Mutex m_ErrorWriteLock;
    std::vector<std::string*> m_ErrorTexts; // under m_ErrorWriteLock
};

// remaining / (received / elapsed) with elapsed = now - start, at least
// 0.1 s. Nothing received yet: +infinity (no division by zero).
float EstimateTimeRemaining(uint32_t received, uint32_t total, double startTime);

// Settings read when a request is created (any thread).
// The parenthesised maker's address after the product in the user agent;
// the default names no host on the internet.
void SetWWWUserAgentMaker(const std::string& maker);
std::string GetWWWUserAgent(); // "KavioPlayer/4.5.1f3 (<maker>)"
// A PEM file of certificate authorities to verify HTTPS peers with instead
// of the system's; empty: the system's.
void SetWWWCertificateAuthorityFile(const std::string& path);
// A transfer slower than bytesPerSecond for seconds fails with libcurl's
// timeout message (0 seconds: no limit). Default: 1 byte/s for 60 s, so a
// server that stalls cannot hold a request forever.
void SetWWWLowSpeedLimit(int bytesPerSecond, int seconds);
void ResetWWWSettingsForTests();

// The proxy text as it may be logged: the user name and password of a
// "scheme://user:password@host:port" value become "****".
std::string RedactProxyCredentials(const std::string& proxy);
