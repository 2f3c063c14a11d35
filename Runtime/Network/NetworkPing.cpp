/*
 * Runs pings one at a time on a background thread. A ping queued while the worker is idle starts
 * at once; the rest wait for Update, which starts at most one per call. The thread stores its
 * result in the Ping under that object's lock, where the getters read it.
 */
#include "Runtime/Network/NetworkPing.h"


int Ping::GetTime() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Time;
}

bool Ping::GetIsDone() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Done;
}

std::string Ping::GetIP() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Address;
}

void Ping::Retain()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    ++m_References;
}

void Ping::Release()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        last = --m_References == 0;
    }
    // Deletes only after the guard's scope has ended, because the mutex is a member of the object
    // being destroyed.
    if (last)
        delete this;
}

void Ping::SetResult(bool done, int time)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Done = done;
    m_Time = time;
}

PingWorker::PingWorker(std::unique_ptr<NetworkTransport::Pinger> pinger) : m_Pinger(std::move(pinger))
{
    if (!m_Pinger)
        m_Pinger = NetworkTransport::CreateSystemPinger();
}

PingWorker::~PingWorker() { Stop(); }

bool PingWorker::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_Running;
}

void PingWorker::QueuePing(Ping* ping)
{
    // The worker's own reference, given back at the end of Run, or in Stop if the ping never
    // started.
    ping->Retain();
    if (IsRunning())
        m_Queue.push_back(ping);
    else
        Start(ping);
}

void PingWorker::Update()
{
    if (m_Queue.empty() || IsRunning())
        return;
    Ping* next = m_Queue.front();
    m_Queue.pop_front();
    Start(next);
}

void PingWorker::Start(Ping* ping)
{
    // A finished thread stays joinable, and assigning over a joinable std::thread terminates the
    // program.
    if (m_Thread.joinable())
        m_Thread.join();
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        // Set before the thread exists, so a ping queued straight afterwards waits its turn.
        m_Running = true;
    }
    m_Thread = std::thread([this, ping] { Run(ping); });
}

void PingWorker::Run(Ping* ping)
{
    ping->SetResult(false, -1);
    uint32_t address = 0;
    // Text that is no dotted IPv4 address gets no echo: it stays unanswered.
    const int time = NetworkTransport::ParseIPv4(ping->GetIP(), address) ? m_Pinger->Echo(address, 1000) : -1;
    // An echo of 0 ms counts as an answer; a negative one leaves the ping not done with time -1.
    if (time >= 0)
        ping->SetResult(true, time);
    ping->Release();
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_Running = false;
}

void PingWorker::Stop()
{
    if (m_Thread.joinable())
        m_Thread.join();
    for (Ping* ping : m_Queue)
        ping->Release();
    m_Queue.clear();
}

ScriptPing::ScriptPing(const std::string& address, PingWorker& worker) : m_Ping(new Ping(address))
{
    worker.QueuePing(m_Ping);
}

void ScriptPing::DestroyPing()
{
    if (!m_Ping)
        return;
    m_Ping->Release();
    m_Ping = nullptr;
}
