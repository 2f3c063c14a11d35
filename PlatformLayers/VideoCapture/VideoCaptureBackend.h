#pragma once

// The video capture layer: what the engine's capture code (the webcam
// texture's device layer) needs of the operating system's cameras, and
// nothing more.
//
// A backend lists the machine's capture devices and opens one as a Stream.
// A stream describes what the device can deliver (capabilities, each a range
// of sizes of one pixel format with a range of frame intervals), negotiates
// one format, and once started hands frames to a FrameSink, converted to the
// one layout the engine reads: 32-bit pixels of bytes blue, green, red and
// one unused byte, bottom row first, width x height x 4 bytes without row
// padding.
//
// Threads: ListDevices, Open and every Stream operation except DeliverFrame
// and Interrupt belong to one thread (the engine's main thread).
// DeliverFrame is called by one capture thread at a time; Interrupt may be
// called from any thread and wakes a DeliverFrame that waits. The sink is
// called on the capture thread, inside DeliverFrame, and the data it gets
// lives only for that call. Nothing here calls back into the engine except
// the sink.
//
// Failures are answered by results (false, null, -1); nothing throws and
// nothing is logged here: the caller logs with its own texts.
//
// The default backend is Video4Linux2 (devices under /dev named video<N>,
// converted with libv4lconvert). Tests give the engine a backend of their own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace videocapture
{
// One capture device as the listing found it.
struct DeviceInfo
{
    std::string name; // the device's own description (UTF-8)
    std::string path; // what Open needs to find it again
};

// One kind of picture the device can deliver: sizes from the minimum to the
// maximum in steps of the granularity (a granularity of 0 means the range is
// unusable), and frame intervals in 100-nanosecond units.
struct Capability
{
    uint32_t subtype = 0; // the device's pixel format (a four-character code)
    int minWidth = 0;
    int maxWidth = 0;
    int widthGranularity = 0;
    int minHeight = 0;
    int maxHeight = 0;
    int heightGranularity = 0;
    int64_t minFrameInterval = 0;
    int64_t maxFrameInterval = 0;
};

// The negotiated (or wanted) picture: size, pixel format and the time per
// frame in 100-nanosecond units (0: the device's choice).
struct Format
{
    int width = 0;
    int height = 0;
    uint32_t subtype = 0;
    int64_t timePerFrame = 0;
};

// Physical connection kinds of a router's inputs in front of the source.
enum PhysicalConnection
{
    kPhysicalTuner = 1,
    kPhysicalComposite = 2,
    kPhysicalSVideo = 3,
    kPhysicalIEEE1394 = 10,
    kPhysicalUSB = 11,
    kPhysicalVideoDecoder = 12
};

// Receives frames on the capture thread.
class FrameSink
{
public:
    virtual ~FrameSink() = default;
    virtual void OnFrame(const uint8_t* data, size_t length) = 0;
};

// One opened device. Closing (the destructor) stops streaming first.
class Stream
{
public:
    virtual ~Stream() = default;

    // False when the device offers no format description at all.
    virtual bool GetCapabilities(std::vector<Capability>& capabilities) = 0;
    virtual bool GetFormat(Format& format) = 0;
    // The device may adjust what it is given: GetFormat then answers what it
    // took. False when the device refused the format.
    virtual bool SetFormat(const Format& format) = 0;

    // The physical kinds of the inputs a router in front of the source offers
    // (empty: no router), and routing one of them (by its place in that list)
    // to the source.
    virtual std::vector<int> GetRouterInputs() { return {}; }
    virtual bool RouteRouterInput(int /*input*/) { return false; }

    // Starts streaming in the negotiated format; false when the device cannot.
    virtual bool Start() = 0;
    // Waits for the next frame and hands it to the sink: 1 when a frame was
    // delivered (or a broken one dropped), 0 when interrupted, -1 when the
    // device failed (unplugged, streaming stopped). After an Interrupt every
    // call answers 0 at once.
    virtual int DeliverFrame(FrameSink& sink) = 0;
    virtual void Interrupt() = 0;
    // Stops streaming; Start may follow.
    virtual void Stop() = 0;
};

class Backend
{
public:
    virtual ~Backend() = default;
    // Replaces the list with the devices present now, in a stable order.
    virtual void ListDevices(std::vector<DeviceInfo>& devices) = 0;
    // Null when the device cannot be opened (gone, busy, no capture device).
    virtual std::unique_ptr<Stream> Open(const DeviceInfo& device) = 0;
};

// The Video4Linux2 backend: one per process, stateless between calls.
Backend& GetV4L2Backend();

// The folder the Video4Linux2 backend lists ("/dev" unless changed); tests
// point it at a folder of their own.
void SetV4L2DeviceFolder(const std::string& folder);

// A Video4Linux2 frame interval (numerator / denominator seconds) in
// 100-nanosecond units, 0 for a zero denominator.
int64_t FrameIntervalFromFraction(uint32_t numerator, uint32_t denominator);
} // namespace videocapture
