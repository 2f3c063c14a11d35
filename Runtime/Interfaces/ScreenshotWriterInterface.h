#pragma once

// Owner: the player shell's screenshot capture. Null: no writer thread, so
// nothing to wait for. Main thread only.

class ScreenshotWriterInterface
{
public:
    virtual ~ScreenshotWriterInterface() = default;
    // The shut-down waits, before the last objects go, for the writer thread:
    // with a quit request when it is running, then joined.
    virtual void WaitForWriter() {}
    // The frame's screenshot step: a requested capture is taken.
    virtual void UpdateCaptureScreenshot() {}
};

ScreenshotWriterInterface& GetScreenshotWriterInterface();
void SetScreenshotWriterInterface(ScreenshotWriterInterface* owner);
