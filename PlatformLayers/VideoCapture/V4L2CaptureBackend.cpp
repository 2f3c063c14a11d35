// The Video4Linux2 capture backend.
//
// Devices are the character devices named video<N> in the device folder that
// report video capture; they are listed by ascending N. A stream streams
// through memory-mapped driver buffers and converts every frame with
// libv4lconvert into 32-bit BGRx, which the engine reads bottom row first
// (the row order of the capture graph it was designed on), so the converted
// rows are copied upside down into the frame handed on.
//
// Capabilities: one per pixel format and size range. Discrete sizes become
// one capability each (granularity 1), listed largest first so that a request
// for "any size" (which takes the first capability's largest size) gets the
// device's largest picture of its first format; stepwise and continuous
// ranges become one capability with their step. Frame intervals are the
// smallest and largest the driver lists for that size.
//
// Interrupt writes to an event descriptor that every wait polls beside the
// device, so a capture thread never waits past a stop.

#include "PlatformLayers/VideoCapture/VideoCaptureBackend.h"

#include <dirent.h>
#include <fcntl.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace videocapture
{
namespace
{
// Finds capture nodes and turns an opened one into a stream of converted frames. Listing and
// opening both go through OpenNode and IsCaptureDevice; Open then gives the descriptor, the
// converter and the wake descriptor to a V4L2Stream, which owns them from there on. On a stream,
// the format and input are chosen before Start, which reads back the driver's format, maps and
// queues the buffers and turns streaming on. Each DeliverFrame call then takes at most one buffer
// through wait, conversion, flip and requeue. The device folder is one process-wide string without
// a lock.
std::string& DeviceFolder()
{
    static std::string s_Folder = "/dev";
    return s_Folder;
}

// A signal can cut an ioctl short with EINTR, which is no failure, so the call is repeated. Any
// other error returns with errno untouched, which DeliverFrame relies on.
int RetryIoctl(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
}

// The capability bits of the opened node (the node's own when the driver
// reports them).
bool IsCaptureDevice(int fd, v4l2_capability& caps)
{
    std::memset(&caps, 0, sizeof(caps));
    if (RetryIoctl(fd, VIDIOC_QUERYCAP, &caps) != 0)
        return false;
    // The capabilities field covers the whole physical device, which may have several nodes. Only
    // device_caps tells what this node does, and it is valid only when the flag is set.
    const uint32_t bits = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    // Streaming is needed as well, because frames are fetched through mapped buffers and not with
    // read().
    return (bits & V4L2_CAP_VIDEO_CAPTURE) && (bits & V4L2_CAP_STREAMING);
}

// The number after "video", or -1 for any other name.
int VideoNodeNumber(const char* name)
{
    // When the first five characters match, name[5] exists, at least as the terminator; a bare
    // "video" has no number.
    if (std::strncmp(name, "video", 5) != 0 || name[5] == '\0')
        return -1;
    long number = 0;
    for (const char* c = name + 5; *c; ++c)
    {
        // The limit is tested before the multiplication, so the largest result is 100000 * 10 + 9
        // = 1000009, which fits an int.
        if (*c < '0' || *c > '9' || number > 100000)
            return -1;
        number = number * 10 + (*c - '0');
    }
    return int(number);
}

// Folds the driver's intervals for one format and size into a smallest and a largest, in 100 ns
// units. With 1/30 and 1/15 s listed they are 333333 and 666666; both stay 0 when the driver lists
// none.
void FrameIntervalRange(int fd, uint32_t pixelFormat, uint32_t width, uint32_t height, Capability& capability)
{
    int64_t smallest = 0, largest = 0;
    v4l2_frmivalenum interval;
    std::memset(&interval, 0, sizeof(interval));
    interval.pixel_format = pixelFormat;
    interval.width = width;
    interval.height = height;
    // The driver ends the list by failing the call for the first index past it.
    for (interval.index = 0; RetryIoctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index)
    {
        int64_t low, high;
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE)
            low = high = FrameIntervalFromFraction(interval.discrete.numerator, interval.discrete.denominator);
        else
        {
            low = FrameIntervalFromFraction(interval.stepwise.min.numerator, interval.stepwise.min.denominator);
            high = FrameIntervalFromFraction(interval.stepwise.max.numerator, interval.stepwise.max.denominator);
        }
        // A low of 0 comes from a fraction without a usable value and must not become the minimum;
        // 0 in smallest means none found yet.
        if (low > 0 && (smallest == 0 || low < smallest))
            smallest = low;
        if (high > largest)
            largest = high;
        // A stepwise or continuous range is described by one entry. The index limit ends the loop
        // even if a driver never ends its list.
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE || interval.index > 64)
            break;
    }
    capability.minFrameInterval = smallest;
    capability.maxFrameInterval = largest;
}

// Only m_Interrupted is atomic, so Interrupt may come from another thread while DeliverFrame
// waits. The other members have no lock: Start, Stop and DeliverFrame must not overlap.
class V4L2Stream final : public Stream
{
public:
    V4L2Stream(int fd, v4lconvert_data* converter, int wakeFd) : m_Fd(fd), m_Converter(converter), m_WakeFd(wakeFd) {}
    ~V4L2Stream() override
    {
        // Stop still needs the device descriptor to end streaming and free the buffers, and the
        // converter was created on it, so the descriptor is closed last.
        Stop();
        v4lconvert_destroy(m_Converter);
        close(m_WakeFd);
        close(m_Fd);
    }

    bool GetCapabilities(std::vector<Capability>& capabilities) override
    {
        capabilities.clear();
        v4l2_fmtdesc description;
        std::memset(&description, 0, sizeof(description));
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        for (description.index = 0; RetryIoctl(m_Fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index)
        {
            // Bounds the loop against a driver that never ends its list.
            if (description.index > 64)
                break;
            AddSizes(description.pixelformat, capabilities);
        }
        // A device whose formats list no sizes counts as a failure too.
        return !capabilities.empty();
    }

    bool GetFormat(Format& format) override
    {
        v4l2_format current;
        std::memset(&current, 0, sizeof(current));
        current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (RetryIoctl(m_Fd, VIDIOC_G_FMT, &current) != 0)
            return false;
        format.width = int(current.fmt.pix.width);
        format.height = int(current.fmt.pix.height);
        format.subtype = current.fmt.pix.pixelformat;
        // Stays 0 when the driver does not tell its frame rate; the format is still reported as
        // found.
        format.timePerFrame = 0;
        v4l2_streamparm parameters;
        std::memset(&parameters, 0, sizeof(parameters));
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (RetryIoctl(m_Fd, VIDIOC_G_PARM, &parameters) == 0)
            format.timePerFrame = FrameIntervalFromFraction(parameters.parm.capture.timeperframe.numerator,
                                                            parameters.parm.capture.timeperframe.denominator);
        return true;
    }

    bool SetFormat(const Format& format) override
    {
        // The format cannot change under mapped buffers, so the stream has to be stopped first.
        if (m_Streaming || format.width <= 0 || format.height <= 0)
            return false;
        v4l2_format wanted;
        std::memset(&wanted, 0, sizeof(wanted));
        wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        wanted.fmt.pix.width = uint32_t(format.width);
        wanted.fmt.pix.height = uint32_t(format.height);
        wanted.fmt.pix.pixelformat = format.subtype;
        wanted.fmt.pix.field = V4L2_FIELD_ANY;
        // A driver may change the size or pixel format to one it supports and still report
        // success. Start therefore asks for the format again and does not rely on the one
        // requested here.
        if (RetryIoctl(m_Fd, VIDIOC_S_FMT, &wanted) != 0)
            return false;
        if (format.timePerFrame > 0)
        {
            // A driver without frame-rate control keeps its own rate.
            v4l2_streamparm parameters;
            std::memset(&parameters, 0, sizeof(parameters));
            parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // The time per frame is already in units of 1/10000000 s, so it serves as the
            // numerator over that denominator: 333333 / 10000000 is about 1/30 s. The field has 32
            // bits, hence the clamp.
            parameters.parm.capture.timeperframe.numerator =
                uint32_t(std::min<int64_t>(format.timePerFrame, 0xFFFFFFFF));
            parameters.parm.capture.timeperframe.denominator = 10000000;
            RetryIoctl(m_Fd, VIDIOC_S_PARM, &parameters);
        }
        return true;
    }

    std::vector<int> GetRouterInputs() override
    {
        std::vector<int> kinds;
        v4l2_input input;
        std::memset(&input, 0, sizeof(input));
        for (input.index = 0; RetryIoctl(m_Fd, VIDIOC_ENUMINPUT, &input) == 0 && input.index < 32; ++input.index)
        {
            const char* name = reinterpret_cast<const char*>(input.name);
            // An input of no known kind is still added, as 0: positions in the result must equal
            // the driver's input numbers, which RouteRouterInput passes on unchanged.
            int kind = 0;
            // The tuner is told by its type; the other kinds have none of their own and are
            // recognised by words in the name, whatever their case.
            if (input.type == V4L2_INPUT_TYPE_TUNER)
                kind = kPhysicalTuner;
            else if (strcasestr(name, "s-video") || strcasestr(name, "svideo"))
                kind = kPhysicalSVideo;
            else if (strcasestr(name, "composite"))
                kind = kPhysicalComposite;
            kinds.push_back(kind);
        }
        // A single input is the camera itself, not a router.
        if (kinds.size() < 2)
            kinds.clear();
        return kinds;
    }

    bool RouteRouterInput(int input) override
    {
        if (m_Streaming || input < 0)
            return false;
        // The ioctl takes the address of an int, not the number itself.
        int index = input;
        return RetryIoctl(m_Fd, VIDIOC_S_INPUT, &index) == 0;
    }

    bool Start() override
    {
        // A second Start leaves the running stream and its buffers alone.
        if (m_Streaming)
            return true;
        std::memset(&m_Source, 0, sizeof(m_Source));
        m_Source.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (RetryIoctl(m_Fd, VIDIOC_G_FMT, &m_Source) != 0)
            return false;
        const uint32_t width = m_Source.fmt.pix.width, height = m_Source.fmt.pix.height;
        if (width == 0 || height == 0 || width > 32768 || height > 32768)
            return false;
        std::memset(&m_Converted, 0, sizeof(m_Converted));
        // Copying the source format keeps its size and remaining fields; only the layout of the
        // pixels changes. At 640 x 480 a row has 2560 bytes and the picture 1228800.
        m_Converted = m_Source;
        m_Converted.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR32;
        m_Converted.fmt.pix.bytesperline = width * 4;
        m_Converted.fmt.pix.sizeimage = width * height * 4;
        m_FrameBytes = size_t(width) * height * 4;
        // Two buffers, because the rows change places: the converter fills one and DeliverFrame
        // copies it upside down into the other.
        m_ConvertBuffer.assign(m_FrameBytes, 0);
        m_Frame.assign(m_FrameBytes, 0);

        // Mapping can fail halfway, so what was mapped up to then is released here.
        if (!MapBuffers())
        {
            UnmapBuffers();
            return false;
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Comes after MapBuffers has queued the buffers, so the driver has memory to fill from the
        // first frame on.
        if (RetryIoctl(m_Fd, VIDIOC_STREAMON, &type) != 0)
        {
            UnmapBuffers();
            return false;
        }
        m_Streaming = true;
        return true;
    }

    // Answers 1 to go on, 0 when interrupted and -1 when the stream is not started or the device
    // fails. A 1 does not promise that the sink was called: a damaged frame or an empty queue also
    // gives 1.
    int DeliverFrame(FrameSink& sink) override
    {
        // Tested before m_Streaming, so that an interrupted stream answers 0 and not an error.
        if (m_Interrupted.load(std::memory_order_acquire))
            return 0;
        if (!m_Streaming)
            return -1;
        pollfd waits[2] = {{m_Fd, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
        int ready;
        // There is no timeout; without the wake descriptor a silent device would hold the thread
        // here for good.
        do
            ready = poll(waits, 2, -1);
        while (ready < 0 && errno == EINTR);
        // The wake-up may be what ended the wait, and it takes precedence over a frame or device
        // error that came with it.
        if (m_Interrupted.load(std::memory_order_acquire))
            return 0;
        if (ready < 0 || (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
            return -1;
        v4l2_buffer buffer;
        std::memset(&buffer, 0, sizeof(buffer));
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        // The descriptor is non-blocking, so with no filled buffer the call fails with EAGAIN, and
        // the caller simply tries again.
        if (RetryIoctl(m_Fd, VIDIOC_DQBUF, &buffer) != 0)
            return errno == EAGAIN ? 1 : -1;
        // The index is checked because MapBuffers may map fewer buffers than the driver holds. A
        // buffer flagged as bad is not converted but still goes back to the queue below.
        if (buffer.index < m_Buffers.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR))
        {
            const MappedBuffer& mapped = m_Buffers[buffer.index];
            // A reported size of 0 is taken as the full buffer, and a larger one is cut to the
            // mapping so that the converter never reads past it.
            const size_t used = std::min<size_t>(buffer.bytesused ? buffer.bytesused : mapped.length, mapped.length);
            const int converted =
                v4lconvert_convert(m_Converter, &m_Source, &m_Converted, static_cast<unsigned char*>(mapped.start),
                                   int(used), m_ConvertBuffer.data(), int(m_ConvertBuffer.size()));
            // A frame the converter cannot take (a damaged compressed frame)
            // is dropped; the next one may be whole.
            if (converted == int(m_FrameBytes))
            {
                const size_t rowBytes = size_t(m_Converted.fmt.pix.width) * 4;
                const size_t rows = m_Converted.fmt.pix.height;
                // With 480 rows, row 0 goes to row 479 and row 479 to row 0.
                for (size_t row = 0; row < rows; ++row)
                    std::memcpy(&m_Frame[(rows - 1 - row) * rowBytes], &m_ConvertBuffer[row * rowBytes], rowBytes);
                // The next frame overwrites m_Frame, so a sink must copy what it wants to keep.
                sink.OnFrame(m_Frame.data(), m_Frame.size());
            }
        }
        // Each buffer taken must be returned, or the driver runs out of buffers after a few
        // frames. The picture has already been copied out, so the driver may reuse it.
        if (RetryIoctl(m_Fd, VIDIOC_QBUF, &buffer) != 0)
            return -1;
        return 1;
    }

    void Interrupt() override
    {
        // The flag is set before the write, so a thread woken by it finds the flag set.
        m_Interrupted.store(true, std::memory_order_release);
        // An eventfd takes exactly eight bytes, which are added to its counter. Nothing reads the
        // counter back, so the descriptor stays readable and any later poll returns at once.
        const uint64_t one = 1;
        ssize_t written;
        do
            written = write(m_WakeFd, &one, sizeof(one));
        while (written < 0 && errno == EINTR);
    }

    void Stop() override
    {
        // The driver must stop filling the buffers before they are unmapped. Calling Stop again,
        // or without a Start, does nothing.
        if (m_Streaming)
        {
            int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            RetryIoctl(m_Fd, VIDIOC_STREAMOFF, &type);
            m_Streaming = false;
        }
        UnmapBuffers();
    }

private:
    // Stands in m_Buffers at the driver's buffer index, which is how DeliverFrame finds it; munmap
    // needs the length.
    struct MappedBuffer
    {
        void* start;
        size_t length;
    };

    // Appends the sizes of one format. Discrete sizes are gathered apart, so sorting them leaves
    // the entries of earlier formats in place.
    void AddSizes(uint32_t pixelFormat, std::vector<Capability>& capabilities)
    {
        std::vector<Capability> discrete;
        v4l2_frmsizeenum size;
        std::memset(&size, 0, sizeof(size));
        size.pixel_format = pixelFormat;
        for (size.index = 0; RetryIoctl(m_Fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0 && size.index < 256; ++size.index)
        {
            Capability capability;
            capability.subtype = pixelFormat;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
            {
                capability.minWidth = capability.maxWidth = int(size.discrete.width);
                capability.minHeight = capability.maxHeight = int(size.discrete.height);
                capability.widthGranularity = capability.heightGranularity = 1;
                FrameIntervalRange(m_Fd, pixelFormat, size.discrete.width, size.discrete.height, capability);
                discrete.push_back(capability);
                continue;
            }
            capability.minWidth = int(size.stepwise.min_width);
            capability.maxWidth = int(size.stepwise.max_width);
            capability.minHeight = int(size.stepwise.min_height);
            capability.maxHeight = int(size.stepwise.max_height);
            const bool continuous = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS;
            capability.widthGranularity = continuous ? 1 : int(size.stepwise.step_width);
            capability.heightGranularity = continuous ? 1 : int(size.stepwise.step_height);
            // Intervals can depend on the size, and a range has no single one, so they are asked
            // for its largest.
            FrameIntervalRange(m_Fd, pixelFormat, size.stepwise.max_width, size.stepwise.max_height, capability);
            capabilities.push_back(capability);
            break; // a range is the only entry
        }
        // Sorts by area, so 1280 x 720 (921600) comes before 640 x 480 (307200). Equal areas keep
        // the driver's order, and 64 bits keep the product from overflowing.
        std::stable_sort(discrete.begin(), discrete.end(),
                         [](const Capability& a, const Capability& b)
                         { return int64_t(a.maxWidth) * a.maxHeight > int64_t(b.maxWidth) * b.maxHeight; });
        capabilities.insert(capabilities.end(), discrete.begin(), discrete.end());
    }

    // On failure leaves what it has done so far for UnmapBuffers to undo; Start makes that call.
    bool MapBuffers()
    {
        v4l2_requestbuffers request;
        std::memset(&request, 0, sizeof(request));
        // Four is a request: the driver writes back the count it granted, which the loop uses.
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (RetryIoctl(m_Fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
            return false;
        // Set before anything is mapped, so that a failure further down still gives the buffers
        // back to the driver.
        m_BuffersRequested = true;
        for (uint32_t i = 0; i < request.count && i < 32; ++i)
        {
            v4l2_buffer buffer;
            std::memset(&buffer, 0, sizeof(buffer));
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (RetryIoctl(m_Fd, VIDIOC_QUERYBUF, &buffer) != 0)
                return false;
            // The offset is a token from VIDIOC_QUERYBUF that names the buffer. The mapping is
            // shared because the driver writes the frames into it.
            void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_Fd, buffer.m.offset);
            if (start == MAP_FAILED)
                return false;
            // Recorded before the buffer is queued, so that a failed queueing does not leave the
            // mapping behind.
            m_Buffers.push_back(MappedBuffer{start, buffer.length});
            if (RetryIoctl(m_Fd, VIDIOC_QBUF, &buffer) != 0)
                return false;
        }
        return true;
    }

    void UnmapBuffers()
    {
        // Mappings go first, since a driver may refuse to free buffers that are still mapped.
        for (const MappedBuffer& mapped : m_Buffers)
            munmap(mapped.start, mapped.length);
        m_Buffers.clear();
        if (m_BuffersRequested)
        {
            // The zeroed count asks the driver to free all its buffers.
            v4l2_requestbuffers release;
            std::memset(&release, 0, sizeof(release));
            release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            release.memory = V4L2_MEMORY_MMAP;
            RetryIoctl(m_Fd, VIDIOC_REQBUFS, &release);
            m_BuffersRequested = false;
        }
    }

    int m_Fd;
    v4lconvert_data* m_Converter;
    int m_WakeFd;
    // Nothing sets it back, so a stream once interrupted delivers no more frames, even after
    // another Start.
    std::atomic<bool> m_Interrupted{false};
    bool m_Streaming = false;
    bool m_BuffersRequested = false;
    std::vector<MappedBuffer> m_Buffers;
    // The driver's format as read at Start, and below it the BGR32 format made from it; every
    // conversion uses the pair, so they must not change while streaming.
    v4l2_format m_Source{};
    v4l2_format m_Converted{};
    size_t m_FrameBytes = 0;
    std::vector<unsigned char> m_ConvertBuffer;
    std::vector<uint8_t> m_Frame;
};

// Keeps no state of its own: each call opens the nodes afresh, and each stream owns its
// descriptors.
class V4L2Backend final : public Backend
{
public:
    void ListDevices(std::vector<DeviceInfo>& devices) override
    {
        devices.clear();
        std::vector<std::pair<int, std::string>> nodes;
        if (DIR* folder = opendir(DeviceFolder().c_str()))
        {
            while (dirent* entry = readdir(folder))
            {
                const int number = VideoNodeNumber(entry->d_name);
                if (number >= 0)
                    nodes.emplace_back(number, DeviceFolder() + "/" + entry->d_name);
            }
            closedir(folder);
        }
        // readdir has no useful order. Sorting by number puts video2 before video10, where sorting
        // by name would not.
        std::sort(nodes.begin(), nodes.end());
        for (const auto& node : nodes)
        {
            // A node that cannot be opened, for instance for lack of permission, is left out and
            // the listing goes on.
            const int fd = OpenNode(node.second);
            if (fd < 0)
                continue;
            v4l2_capability caps;
            if (IsCaptureDevice(fd, caps))
            {
                const char* card = reinterpret_cast<const char*>(caps.card);
                // The card name is a fixed array that need not end in a null, so its length is
                // bounded by the array.
                devices.push_back(DeviceInfo{std::string(card, strnlen(card, sizeof(caps.card))), node.second});
            }
            close(fd);
        }
    }

    std::unique_ptr<Stream> Open(const DeviceInfo& device) override
    {
        const int fd = OpenNode(device.path);
        if (fd < 0)
            return nullptr;
        v4l2_capability caps;
        // Checked again here because the caller may pass any path, not just a listed one.
        if (!IsCaptureDevice(fd, caps))
        {
            close(fd);
            return nullptr;
        }
        v4lconvert_data* converter = v4lconvert_create(fd);
        // Non-blocking, so that the write in Interrupt can never hold up the thread that calls it.
        const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // Either resource may be missing while the other exists, so each is released on its own
        // before the node is closed.
        if (!converter || wakeFd < 0)
        {
            if (converter)
                v4lconvert_destroy(converter);
            if (wakeFd >= 0)
                close(wakeFd);
            close(fd);
            return nullptr;
        }
        // From here the stream's destructor releases all three.
        return std::unique_ptr<Stream>(new V4L2Stream(fd, converter, wakeFd));
    }

private:
    // Only character devices: a path that names anything else is no camera.
    static int OpenNode(const std::string& path)
    {
        // O_NONBLOCK lets DeliverFrame get EAGAIN instead of hanging in the driver, and O_CLOEXEC
        // keeps the camera out of child processes.
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat info;
        // The opened descriptor is examined, not the path, so the file checked is the file used. A
        // symbolic link counts as what it leads to.
        if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        {
            close(fd);
            return -1;
        }
        return fd;
    }
};
} // namespace

// Made at the first call and kept for the life of the process, so the reference may be stored.
Backend& GetV4L2Backend()
{
    static V4L2Backend s_Backend;
    return s_Backend;
}

void SetV4L2DeviceFolder(const std::string& folder)
{
    // Affects later listings only; open streams keep their descriptors, and Open takes a full
    // path.
    DeviceFolder() = folder;
}

// Converts seconds as a fraction into 100 ns units, cutting the remainder: 1001/30000 gives
// 333666. A denominator of 0 yields 0, which FrameIntervalRange skips as a minimum.
int64_t FrameIntervalFromFraction(uint32_t numerator, uint32_t denominator)
{
    if (denominator == 0)
        return 0;
    // Widened before multiplying: the largest numerator gives about 4.3e16, far inside 64 bits.
    return int64_t(numerator) * 10000000 / int64_t(denominator);
}
} // namespace videocapture
