#pragma once
// Pings of the scripting API and the one worker that runs them: a ping is
// shared between the script's object and the worker (reference counted, its
// fields under its own lock); the worker thread takes one ping per start,
// and the network manager's frame update starts it on the oldest queued ping
// whenever it is idle. The echo itself goes through a replaceable pinger.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PlatformLayers/NetworkTransport/HostServices.h"

class Ping
{
public:
    explicit Ping(std::string address) : m_Address(std::move(address)) {}

    int GetTime() const;
    bool GetIsDone() const;
    std::string GetIP() const;

    void Retain();
    // Drops one reference; the last one deletes the ping.
    void Release();

    void SetResult(bool done, int time);

private:
    ~Ping() = default;

    mutable std::mutex m_Lock;
    int m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
    int m_References = 1;
};

class PingWorker
{
public:
    // A null pinger means the system's ICMP pinger.
    explicit PingWorker(std::unique_ptr<NetworkTransport::Pinger> pinger = nullptr);
    ~PingWorker();
    PingWorker(const PingWorker&) = delete;
    PingWorker& operator=(const PingWorker&) = delete;

    // Takes a reference: the ping starts at once when the worker is idle,
    // otherwise it waits at the back of the queue. Main thread.
    void QueuePing(Ping* ping);
    // Starts the oldest waiting ping when the worker is idle. Main thread.
    void Update();
    // Waits for the running ping and drops the waiting ones (the quit reset).
    void Stop();

    bool IsRunning() const;
    size_t QueuedCount() const { return m_Queue.size(); }

private:
    void Start(Ping* ping);
    void Run(Ping* ping);

    std::unique_ptr<NetworkTransport::Pinger> m_Pinger;
    std::deque<Ping*> m_Queue;
    std::thread m_Thread;
    mutable std::mutex m_StateLock;
    bool m_Running = false;
};

// The script's handle: DestroyPing releases the script's reference, after
// which the handle reads as not done, time -1 and no address.
class ScriptPing
{
public:
    ScriptPing(const std::string& address, PingWorker& worker);
    ~ScriptPing() { DestroyPing(); }
    ScriptPing(const ScriptPing&) = delete;
    ScriptPing& operator=(const ScriptPing&) = delete;

    bool get_isDone() const { return m_Ping ? m_Ping->GetIsDone() : false; }
    int get_time() const { return m_Ping ? m_Ping->GetTime() : -1; }
    std::string get_ip() const { return m_Ping ? m_Ping->GetIP() : std::string(); }
    void DestroyPing();

private:
    Ping* m_Ping;
};
