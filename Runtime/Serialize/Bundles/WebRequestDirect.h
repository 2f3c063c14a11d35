#pragma once

// WWWDirect: the downloading request (see WebRequest.h for the threads).

#include <curl/curl.h>

#include "Runtime/Serialize/Bundles/WebRequest.h"

// The creation-time copy of the request settings (WebRequest.h).
void CopyWWWSettings(std::string& userAgent, std::string& certificateAuthorityFile, int& lowSpeedLimit,
                     int& lowSpeedTime);

class WWWDirect : public WWW
{
public:
    WWWDirect(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
              int cacheVersion, uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override { return m_Buffer; }
    uint32_t GetSize() override;
    uint32_t GetPartialSize() const override { return m_Size.load(std::memory_order_acquire); }
    float GetETA() const override;
    void LockPartialData() override { m_Lock.Lock(); }
    void UnlockPartialData() override { m_Lock.Unlock(); }
    void Cancel() override;
    float GetProgress() const override { return m_Progress.load(std::memory_order_acquire); }
    float GetUploadProgress() const override { return m_UploadProgress.load(std::memory_order_acquire); }
    const char* GetUrl() const override { return m_Url ? m_Url : ""; }
    void BlockUntilDone() override;
    int GetType() const override { return kWWWTypeDirect; }
    void SetThreadPriority(int priority) override;
    ~WWWDirect() override;
    bool IsRequestDone() const override { return !m_Thread.IsRunning(); }

    // 0 while running, libcurl's result after the transfer, -1 when the
    // request was refused at creation.
    int GetResult() const { return m_Result.load(std::memory_order_acquire); }
    // Under the lock, or once done.
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetExpectedSize() const { return m_ExpectedSize.load(std::memory_order_acquire); }

private:
    static void* WorkerThreadEntry(void* request);
    int Perform();
    void SetUpProxy(CURL* curl);
    uint32_t Append(const uint8_t* data, uint32_t count);
    bool GrowBuffer(uint32_t newCapacity);
    void FeedWebStream(bool isLast);
    void CheckStatusLine(const char* line, size_t length);

    static size_t WriteCallback(char* data, size_t size, size_t count, void* request);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* request);
    static size_t ReadCallback(char* data, size_t size, size_t count, void* request);
    static int SeekCallback(void* request, curl_off_t offset, int origin);
    static int ProgressCallback(void* request, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                                curl_off_t uploaded);

    uint32_t m_Capacity;     // worker writes under the lock
    Mutex m_Lock;
    std::atomic<uint32_t> m_Size;
    uint8_t* m_Buffer;       // changes only under the lock
    std::atomic<bool> m_Abort;
    std::atomic<float> m_Progress;
    std::atomic<float> m_UploadProgress;
    std::atomic<uint32_t> m_ExpectedSize;
    std::atomic<float> m_TimeRemaining;
    double m_StartTime;
    uint8_t* m_PostData;
    int m_PostLength;
    int m_PostOffset;
    WWWHeaders m_Headers;    // worker-owned once started
    Thread m_Thread;
    char* m_Url;
    std::atomic<int> m_Result;

    // libcurl writes its message here; CURLOPT_ERRORBUFFER needs at least
    // CURL_ERROR_SIZE bytes. Worker-owned: its text is published as the
    // error when the transfer ends.
    char m_CurlError[CURL_ERROR_SIZE];
    // The error the latest status line set, so that a later status line of
    // the same transfer (after a redirect or an authentication round) can
    // take it back. Worker-owned.
    const std::string* m_StatusError;
    // The complete size an attached web stream announces (0 unknown).
    uint32_t m_StreamAnnouncedSize;

    // Settings taken at creation.
    std::string m_UserAgent;
    std::string m_CertificateAuthorityFile;
    int m_LowSpeedLimit;
    int m_LowSpeedTime;
};
