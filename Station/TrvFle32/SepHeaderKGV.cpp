/*
 * Carries engraver, plotter and scanning parameters between a separation header and the parameter
 * block of an open file. SepHeaderToKGV fills the engraver or the plotter group of the block, as
 * the parameter set and the header's valid fields allow. KGVToSepHeader goes the other way: it
 * tests the block and the remark first, builds a copy of the header, recomputes the drop from
 * lengths and hands the copy back only at the end. The small getters at the top serve that second
 * direction.
 */
#include "Station/TrvFle32/SepHeaderKGV.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "Station/TrvFle32/KGVParameter.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/CodePage.h"

namespace trvfle {

// The three getters start from 0 and don't look at the answer of GetParameter, so a caller cannot
// tell a missing value from a stored 0 and has to test validity separately, as with AllValid.
DWORD WholeParameter(const CFileIO& file, KGVINDEX index)
{
    DWORD value = 0;
    file.GetParameter(index, value, 0);
    return value;
}

WORD WordParameter(const CFileIO& file, KGVINDEX index)
{
    WORD value = 0;
    file.GetParameter(index, value, 0);
    return value;
}

float FloatParameter(const CFileIO& file, KGVINDEX index)
{
    float value = 0;
    file.GetParameter(index, value, 0);
    return value;
}

// Both ends belong to the range, and the first invalid parameter ends the test. An empty range
// counts as valid.
bool AllValid(const CKGVParameter& block, int first, int last)
{
    for (int i = first; i <= last; ++i) {
        if (!block.GetValid(i))
            return false;
    }
    return true;
}

void SepHeaderToKGV(CFileIO& file, const SepHeader& h, PARAMETERSET set, double dropFraction, bool validMeansOne)
{
    CKGVParameter* block = file.Parameters();
    if (block == nullptr)
        return;
    // A valid field of 2 counts in the loose form but not when validMeansOne is set.
    auto counts = [validMeansOne](WORD valid) { return validMeansOne ? valid == 1 : valid != 0; };
    const bool dropFound = dropFraction > 0;
    // The remark may fill all 28 bytes without a closing zero, so its length is bounded by the
    // field.
    const std::string remark = win32::Cp1252ToUtf8(std::string_view(h.remark, strnlen(h.remark, sizeof h.remark)));
    const bool sep4 = (h.flags & SepHeader::kFlagSep4Data) != 0;
    if ((set == 0 || set == 3) && counts(h.engraverDataValid)) {
        file.SetParameter(16, h.fBas, 1, 0);
        file.SetParameter(17, h.fHas, 1, 0);
        // The drop becomes a length on the scale of fHas. With dwDrop 250, dwPixelY 1000 and fHas
        // 800 it is 250 / 1000 * 800 = 200; a found fraction of 0.5 gives 400 whatever dwDrop
        // holds.
        file.SetParameter(18,
                          dropFound ? dropFraction * h.fHas : h.dwDrop / static_cast<double>(h.dwPixelY) * h.fHas,
                          1, 0);
        file.SetParameter(19, h.repeats, 1, 0);
        file.SetParameter(20, h.fGhres, 1, 0);
        // Pixels per unit of height: 1000 pixels over 800 give 1.25.
        file.SetParameter(21, h.dwPixelY / static_cast<double>(h.fHas), 1, 0);
        file.SetParameter(22, h.fGravurbeginn, 1, 0);
        file.SetParameter(23, h.fDruckbreite, 1, 0);
        file.SetParameter(24, h.engravingMode, 1, 0);
        file.SetParameter(25, h.fCutspeed, 1, 0);
        file.SetParameter(26, h.fEngrfokus, 1, 0);
        file.SetParameter(27, h.fLaserpower, 1, 0);
        file.SetParameter(12, remark.c_str(), 1, 0);
        file.SetParameter(28, sep4 ? static_cast<double>(h.fPulsverlaeng) : 0.0, 1, 0);
        // The time is computed anew from speed, circumference value and track count; the
        // engravingTime of the header is not used. The product of width and resolution is cut to a
        // whole number, so 10.5 * 2.5 = 26.25 passes as 26.
        file.SetParameter(29,
                          file.EngravingTime(h.fCutspeed, h.fSumfang,
                                             std::trunc(static_cast<double>(h.fDruckbreite) *
                                                        static_cast<double>(h.fGhres)),
                                             h.engravingMode),
                          1, 0);
        file.SetParameter(79, h.fSumfang, 1, 0);
        // With this and the next call the whole range 16 to 31 has been set, the range
        // KGVToSepHeader tests before it marks the engraver data valid.
        file.SetParameter(30, WORD{1}, 1, 0);
        file.SetParameter(31, h.engraverWord, 1, 0);
    }
    if (set == 2 && counts(h.plotterDataValid)) {
        file.SetParameter(34, h.fBaf, 1, 0);
        file.SetParameter(35, h.fHaf, 1, 0);
        file.SetParameter(36,
                          dropFound ? dropFraction * h.fHaf : h.dwDrop / static_cast<double>(h.dwPixelY) * h.fHaf,
                          1, 0);
        file.SetParameter(37, h.fPlhres, 1, 0);
        file.SetParameter(38, h.dwPixelY / static_cast<double>(h.fHaf), 1, 0);
        file.SetParameter(39, h.fPlotbreite, 1, 0);
        file.SetParameter(40, h.fPlothoehe, 1, 0);
        file.SetParameter(41, h.fPlotbeginn, 1, 0);
        file.SetParameter(42, h.plotMode, 1, 0);
        file.SetParameter(45, h.fPlotpower, 1, 0);
        file.SetParameter(46, h.fPlotspeed, 1, 0);
        file.SetParameter(47, h.fPlotfokus, 1, 0);
        file.SetParameter(12, remark.c_str(), 1, 0);
        file.SetParameter(43, sep4 ? static_cast<double>(h.fStartDeltaX) : 0.0, 1, 0);
        file.SetParameter(44, sep4 ? static_cast<double>(h.fStartDeltaY) : 0.0, 1, 0);
        // The drum value comes from the block's default for parameter 80, not from the header, and
        // is stored back below so that the block shows the value the plotting time was made with.
        const double drum = block->GetDefault(80);
        file.SetParameter(48,
                          CFileIO::PlottingTime(h.fPlotspeed, drum,
                                                std::trunc(static_cast<double>(h.fPlotbreite) *
                                                           static_cast<double>(h.fPlhres)),
                                                h.plotMode),
                          1, 0);
        file.SetParameter(80, drum, 1, 0);
        file.SetParameter(49, WORD{1}, 1, 0);
        file.SetParameter(50, h.plotterWord, 1, 0);
    }
}

// The header changes only on success, but the block may change too: parameter 1 takes the file
// name, and the drop step can rewrite parameter 4 or flag it. A drop that cannot be formed does
// not make the call fail.
bool KGVToSepHeader(CFileIO& file, SepHeader& header, PARAMETERSET set)
{
    CKGVParameter* block = file.Parameters();
    if (block == nullptr)
        return false;
    if (!AllValid(*block, 1, 10)) {
        TRVERROR_WriteToLOGFile("KGV Parameterblock unvollstaendig");
        return false;
    }
    // The remark goes into the file as Windows-1252; a text that code page cannot hold is
    // refused rather than altered.
    const std::optional<std::string> remark = win32::Utf8ToCp1252(block->Text(12));
    if (!remark) {
        TRVERROR_WriteToLOGFile("KGVToHeader: remark cannot be stored in the file's code page\n");
        return false;
    }
    file.SetParameter(1, file.GetTRVFileName().c_str(), 1, 0);
    // Starting from the old header keeps what the block does not supply here, such as lData, the
    // customer, the date, the overview position and the reserved bytes.
    SepHeader h = header;
    h.dwPixelX = WholeParameter(file, 2);
    h.dwPixelY = WholeParameter(file, 3);
    h.dwDrop = WholeParameter(file, 4);
    h.fResx = FloatParameter(file, 5);
    h.fResy = FloatParameter(file, 6);
    if (file.KGV(10) != 0)
        h.flags |= SepHeader::kFlagRunLength;
    else
        h.flags &= static_cast<WORD>(~SepHeader::kFlagRunLength);
    // Clearing first and copying at most 27 of the 28 bytes leaves a closing zero and no rest of
    // an older remark. A 40-byte remark is cut to 27.
    std::memset(h.remark, 0, sizeof h.remark);
    std::memcpy(h.remark, remark->data(), std::min(remark->size(), sizeof h.remark - 1));
    h.fOparea = FloatParameter(file, 11);
    h.fBas = FloatParameter(file, 16);
    h.fHas = FloatParameter(file, 17);

    // The repeat drop in pixels from a millimetre ratio; a ratio that cannot be formed keeps
    // the drop and marks the parameter.
    auto dropFrom = [&](KGVINDEX drop, KGVINDEX height, bool intoKGV4) {
        // Adding 0.5 rounds to the nearest pixel once the cast cuts the fraction: 1000 pixels,
        // drop 200 and height 800 give 250.5, hence 250.
        const double ratio = h.dwPixelY * file.KGV(drop) / file.KGV(height) + 0.5;
        // These tests must come before the cast and the modulo: converting a value outside the
        // DWORD range is undefined, and so is a modulo by 0. A zero height shows up as infinity or
        // NaN.
        if (!std::isfinite(ratio) || h.dwPixelY == 0 || ratio < 0 || ratio >= 4294967296.0) {
            block->SetFehlerFlag(4);
            TRVERROR_WriteToLOGFile("KGV 4 not computed: divisor 0 or not finite\n");
            return;
        }
        // The modulo keeps the drop below one pattern height, so a drop equal to the height gives
        // 1000 % 1000 = 0.
        h.dwDrop = static_cast<DWORD>(ratio) % h.dwPixelY;
        if (intoKGV4)
            file.SetParameter(4, h.dwDrop, 1, 0);
    };
    // For these sets the ratio replaces the drop taken from parameter 4 above.
    if (set == 0 || set == 3)
        dropFrom(18, 17, true);
    h.repeats = WholeParameter(file, 19);
    h.fGhres = FloatParameter(file, 20);
    h.fGravurbeginn = FloatParameter(file, 22);
    h.fDruckbreite = FloatParameter(file, 23);
    h.engravingMode = WordParameter(file, 24);
    h.fCutspeed = FloatParameter(file, 25);
    h.fEngrfokus = FloatParameter(file, 26);
    h.fLaserpower = FloatParameter(file, 27);
    h.fPulsverlaeng = FloatParameter(file, 28);
    h.fStartDeltaX = h.fStartDeltaY = 0;
    h.flags |= SepHeader::kFlagSep4Data;
    h.engravingTime = WordParameter(file, 29);
    h.fSumfang = FloatParameter(file, 79);
    // One invalid parameter in 16 to 31 is enough to mark the engraver data as not valid, though
    // the fields above are filled all the same.
    if (AllValid(*block, 16, 31)) {
        h.engraverDataValid = 1;
        h.engraverWord = WordParameter(file, 31);
    } else {
        h.engraverDataValid = 0;
        h.engraverWord = 0;
    }
    h.fBaf = FloatParameter(file, 34);
    h.fHaf = FloatParameter(file, 35);
    if (set == 2)
        dropFrom(36, 35, true);
    h.fPlhres = FloatParameter(file, 37);
    h.fPlotbreite = FloatParameter(file, 39);
    h.fPlothoehe = FloatParameter(file, 40);
    h.fPlotbeginn = FloatParameter(file, 41);
    h.fPlotfokus = FloatParameter(file, 47);
    h.fPlotpower = FloatParameter(file, 45);
    h.fPlotspeed = FloatParameter(file, 46);
    h.plotMode = WordParameter(file, 42);
    h.plottingTime = WordParameter(file, 48);
    h.fStartDeltaX = FloatParameter(file, 43);
    h.fStartDeltaY = FloatParameter(file, 44);
    h.flags |= SepHeader::kFlagSep4Data;
    if (AllValid(*block, 34, 50)) {
        h.plotterDataValid = 1;
        h.plotterWord = WordParameter(file, 50);
    } else {
        h.plotterDataValid = 0;
        h.plotterWord = 0;
    }
    // This must stay behind both validity blocks, which would otherwise set the valid fields
    // again. The resolutions from 57 and 58 replace those from 5 and 6, and the drop goes into the
    // header only, leaving parameter 4 alone.
    if (set == 1) {
        dropFrom(56, 55, false);
        h.engraverDataValid = h.plotterDataValid = 0;
        h.engraverWord = h.plotterWord = 0;
        h.fResx = FloatParameter(file, 57);
        h.fResy = FloatParameter(file, 58);
    }
    header = h;
    return true;
}

}  // namespace trvfle
