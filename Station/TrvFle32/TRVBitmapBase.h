// LTRVBitmapBase: the imaging kit's bitmap with what the design file library adds: a progress
// window with a cancel button around the kit's long operations (turn, grey, flip, reverse), the
// resolution queries that prefer the TIFF resolution tags, and a typed reader of single TIFF
// tags. The process keeps a count of the live objects: the kit's error texts are shown only
// while one exists. One thread at a time uses an object.
#pragma once

#include <cstdint>
#include <string>

#include "Station/TrvFle32/TrvFle32Types.h"
#include "platform/imaging/ImagingKit.h"

class TRVFLE32_LOCAL LTRVBitmapBase : public LBitmapBase {
public:
    LTRVBitmapBase();
    ~LTRVBitmapBase() override;

    // The number of objects alive in the process.
    static int LiveCount();

    // The kit's status callback of this object goes to ReportProgress.
    int StatusCallBack(int percent) override { return ReportProgress(percent); }

    // Enables the kit's status callback; on: opens the progress window with cancel over the
    // progress text (range 0 to 100) and registers the cancel callback; off: closes it.
    void SwitchProgress(bool on);

    int GrayScale(int bits) override;
    int Flip() override;
    int Reverse() override;

    // Shows the percentage; the kit's user abort after cancel, else the kit's success.
    virtual int ReportProgress(int percent);
    int Rotate(int angle, unsigned flags) override;
    // The kit's save with the name, format and bits, without a progress window.
    using LBitmapBase::Save;
    int Save(const char* name, int format, int bits);
    virtual int SpareOperation(int, int) { return 0; }
    // Dots per inch, from the TIFF resolution tags when the file has them.
    virtual double GetXResolution();
    virtual double GetYResolution();

    // The first element of a TIFF tag of the file as a double; 1 when read.
    int GetTIFTag(uint16_t tag, double* value);

    const std::string& ProgressText() const { return m_strProgressText; }
    BOOL IsCancelled() const { return m_bCancelled; }

private:
    double Resolution(uint16_t tag, const char* name, double kitValue);
    static void Cancelled(void* context);
    // Runs one kit operation with the progress window open and the text set.
    template <class Operation>
    int WithProgress(const char* text, Operation operation);

    std::string m_strProgressText = "Processing...";
    BOOL m_bCancelled = FALSE;
    void* m_pMemory = nullptr;
};
