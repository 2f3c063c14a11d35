#pragma once

// A capture backend of chosen cameras for the webcam tests: each fake device
// has a name, capabilities, a current format (optionally adjusted the way a
// driver adjusts what it is given) and a queue of frames the test sends.
// DeliverFrame, on the capture thread, blocks until a frame is queued, the
// device is unplugged or the stream is interrupted; the test can wait until
// the sink has been handed a given number of frames.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformLayers/VideoCapture/VideoCaptureBackend.h"

namespace webcamtest
{
using videocapture::Capability;
using CaptureFormat = videocapture::Format;

inline Capability Range(int minW, int maxW, int stepW, int minH, int maxH, int stepH, int64_t minInterval = 333333,
                        int64_t maxInterval = 1000000, uint32_t subtype = 0x56595559 /* YUYV */)
{
    Capability c;
    c.subtype = subtype;
    c.minWidth = minW;
    c.maxWidth = maxW;
    c.widthGranularity = stepW;
    c.minHeight = minH;
    c.maxHeight = maxH;
    c.heightGranularity = stepH;
    c.minFrameInterval = minInterval;
    c.maxFrameInterval = maxInterval;
    return c;
}

inline Capability Fixed(int w, int h, int64_t minInterval = 333333, int64_t maxInterval = 1000000)
{
    return Range(w, w, 1, h, h, 1, minInterval, maxInterval);
}

// A frame as the layer delivers it: B, G, R, X per pixel; each pixel's bytes
// are derived from the seed and its position so a test can tell frames and
// pixels apart.
inline std::vector<uint8_t> MakeFrame(int width, int height, int seed)
{
    std::vector<uint8_t> frame(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &frame[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(seed);         // blue
            p[1] = uint8_t(x + 3 * y);    // green
            p[2] = uint8_t(seed * 7 + x); // red
            p[3] = 0x5A;                  // never read
        }
    return frame;
}

struct FakeDevice
{
    std::string name;
    std::vector<Capability> capabilities;
    CaptureFormat current{640, 480, 0x56595559, 333333};
    // What the device makes of a format it is given (default: takes it).
    std::function<CaptureFormat(const CaptureFormat&)> adjust;
    std::vector<int> routerInputs;
    bool openFails = false;
    bool capabilitiesFail = false;
    bool startFails = false;

    // Recorded.
    int opened = 0;
    int started = 0;
    std::vector<CaptureFormat> formatsSet;
    std::vector<int> routed;

    // The frame queue, shared with the capture thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<uint8_t>> frames;
    bool unplugged = false;
    int delivered = 0;

    void Send(std::vector<uint8_t> frame)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(std::move(frame));
        }
        changed.notify_all();
    }
    void Unplug()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            unplugged = true;
        }
        changed.notify_all();
    }
    // Waits (bounded, so a fault fails instead of hanging) until the sink
    // has been handed `count` frames in all.
    bool WaitDelivered(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return delivered >= count; });
    }
};

class FakeStream final : public videocapture::Stream
{
public:
    explicit FakeStream(std::shared_ptr<FakeDevice> device) : m_Device(std::move(device)) {}

    bool GetCapabilities(std::vector<Capability>& capabilities) override
    {
        capabilities = m_Device->capabilities;
        return !m_Device->capabilitiesFail;
    }
    bool GetFormat(CaptureFormat& format) override
    {
        format = m_Device->current;
        return true;
    }
    bool SetFormat(const CaptureFormat& format) override
    {
        m_Device->formatsSet.push_back(format);
        m_Device->current = m_Device->adjust ? m_Device->adjust(format) : format;
        return true;
    }
    std::vector<int> GetRouterInputs() override { return m_Device->routerInputs; }
    bool RouteRouterInput(int input) override
    {
        m_Device->routed.push_back(input);
        return true;
    }
    bool Start() override
    {
        ++m_Device->started;
        return !m_Device->startFails;
    }
    int DeliverFrame(videocapture::FrameSink& sink) override
    {
        std::vector<uint8_t> frame;
        {
            std::unique_lock<std::mutex> lock(m_Device->mutex);
            m_Device->changed.wait(lock,
                                   [&] { return m_Interrupted || m_Device->unplugged || !m_Device->frames.empty(); });
            if (m_Interrupted)
                return 0;
            if (m_Device->unplugged)
                return -1;
            frame = std::move(m_Device->frames.front());
            m_Device->frames.pop_front();
        }
        sink.OnFrame(frame.data(), frame.size());
        {
            std::lock_guard<std::mutex> lock(m_Device->mutex);
            ++m_Device->delivered;
        }
        m_Device->changed.notify_all();
        return 1;
    }
    void Interrupt() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Device->mutex);
            m_Interrupted = true;
        }
        m_Device->changed.notify_all();
    }
    void Stop() override {}

private:
    std::shared_ptr<FakeDevice> m_Device;
    bool m_Interrupted = false; // under the device's mutex
};

class FakeBackend final : public videocapture::Backend
{
public:
    std::shared_ptr<FakeDevice> Add(const std::string& name, std::vector<Capability> capabilities = {Fixed(640, 480)})
    {
        auto device = std::make_shared<FakeDevice>();
        device->name = name;
        device->capabilities = std::move(capabilities);
        m_Devices.push_back(device);
        return device;
    }
    void Remove(const std::shared_ptr<FakeDevice>& device)
    {
        for (size_t i = 0; i < m_Devices.size(); ++i)
            if (m_Devices[i] == device)
            {
                m_Devices.erase(m_Devices.begin() + long(i));
                return;
            }
    }

    void ListDevices(std::vector<videocapture::DeviceInfo>& devices) override
    {
        devices.clear();
        for (size_t i = 0; i < m_Devices.size(); ++i)
            devices.push_back(videocapture::DeviceInfo{m_Devices[i]->name, "fake:" + std::to_string(i)});
    }
    std::unique_ptr<videocapture::Stream> Open(const videocapture::DeviceInfo& info) override
    {
        for (size_t i = 0; i < m_Devices.size(); ++i)
        {
            if (info.path != "fake:" + std::to_string(i))
                continue;
            ++m_Devices[i]->opened;
            if (m_Devices[i]->openFails)
                return nullptr;
            return std::unique_ptr<videocapture::Stream>(new FakeStream(m_Devices[i]));
        }
        return nullptr;
    }

private:
    std::vector<std::shared_ptr<FakeDevice>> m_Devices;
};
} // namespace webcamtest
