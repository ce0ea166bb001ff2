// The three kinds of parameter set: what each holds of its own over the base.
#include <algorithm>

#include "Basic/APP/FileData/ColorInfo/outputparamunit/detail/OutputParamSet.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraException.h"
#include "Includes/SaturatingCast.h"
#include "platform/com/AtlBase.h"

namespace outputparam_detail {

namespace {

// The defaults of the kind's settings group, each call checked.
template <class Group>
OutputDefaults ReadGroup(IGeneralSettings* settings)
{
    // Group needs no common base with the other settings groups, just getters of these names. The
    // error source passed along changes from settings to group once the query has succeeded.
    CComPtr<Group> group;
    ThrowIfFailed(settings->QueryInterface(com::IidOf<Group>(), reinterpret_cast<void**>(&group)), settings);
    // Covers a query that reports success but yields no pointer.
    if (!group)
        throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
    OutputDefaults d;
    ThrowIfFailed(group->GetRasterAngle(&d.rasterAngle), group);
    ThrowIfFailed(group->GetRasterSize(&d.rasterSize), group);
    ThrowIfFailed(group->GetRasterMode(&d.rasterMode), group);
    ThrowIfFailed(group->GetRasterCorrection(&d.rasterCorrection), group);
    ThrowIfFailed(group->GetRasterLevel(&d.rasterLevel), group);
    ThrowIfFailed(group->GetCircumference(&d.circumference), group);
    ThrowIfFailed(group->GetSpeed(&d.speed), group);
    ThrowIfFailed(group->GetPower(&d.power), group);
    ThrowIfFailed(group->GetWidth(&d.width), group);
    return d;
}

// A plot head carries start positions but no repeats, circumference or pulse length. LoadHead
// leaves those three as they were, although MayBeOutput tests the first two.
class CPlotSet final : public COutputParamSet {
public:
    using COutputParamSet::COutputParamSet;

protected:
    bool IsPlot() const override { return true; }
    OutputDefaults ReadDefaults(IGeneralSettings* settings) const override
    {
        return ReadGroup<IPlotOutputParamReg>(settings);
    }
    int32_t InitialOutputMode() const override { return PLOT_MODE_SPIRAL; }
    // Must match what SaveHead writes: eight doubles, the mode, five doubles and the time, 64 + 4
    // + 40 + 4 = 112 bytes.
    uint64_t HeadBytes() const override { return 8 * 8 + 4 + 5 * 8 + 4; }
    void SaveHead(CBinFileArchiver* a, const OutputParamValues& v) const override
    {
        // The order of these values is the record layout. LoadHead picks them out by index, so a
        // change here needs the same change there and in HeadBytes.
        const double first[8] = {v.repeatWidth, v.repeatHeight, v.drop, v.hres, v.vres, v.width, v.height, v.start};
        a->SaveValueA(first, 8);
        a->SaveValue(v.outputMode);
        const double second[5] = {v.startPositionX, v.startPositionY, v.power, v.speed, v.focus};
        a->SaveValueA(second, 5);
        a->SaveValue(v.time);
    }
    void LoadHead(CBinFileArchiver* a, OutputParamValues& v) const override
    {
        double first[8] = {};
        a->LoadValueA(first, 8);
        a->LoadValue(v.outputMode);
        double second[5] = {};
        a->LoadValueA(second, 5);
        a->LoadValue(v.time);
        // From here on the indexes mirror the arrays in SaveHead; second[2], for instance, is the
        // power.
        v.repeatWidth = first[0];
        v.repeatHeight = first[1];
        v.drop = first[2];
        v.hres = first[3];
        v.vres = first[4];
        v.width = first[5];
        v.height = first[6];
        v.start = first[7];
        v.startPositionX = second[0];
        v.startPositionY = second[1];
        v.power = second[2];
        v.speed = second[3];
        v.focus = second[4];
    }
    bool MayBeOutput(const OutputParamValues& v) const override
    {
        // A NaN in one of the floating-point values fails its comparison, so such a set is refused
        // as well. Unlike the engrave rule, this one has no upper limit on repeats and does not
        // compare the repeat height with the circumference.
        return v.repeats != 0 && v.circumference > 0 && v.repeatWidth > 0 && v.repeatHeight > 0 && v.hres > 0 &&
               v.vres > 0 && v.width > 0 && v.height > 0 && v.drop >= 0 && v.start >= 0 && v.focus >= 0 &&
               v.speed >= 0 && v.power >= 0;
    }
    double ClampFocus(double focus) const override
    {
        // Written as a negation so that NaN also ends up at 15. A focus of 10 gives 15, 100 stays
        // 100, and 300 gives 250.
        if (!(focus >= 15))
            return 15;
        return std::min(focus, 250.0);
    }
    // A plot set has no computed time; the value it holds stays unchanged.
    void TakeDefaultTime(OutputParamValues&) const override {}
};

// The engrave (20) and expose (30) sets, which differ only in their settings group.
template <class Group>
class CEngraveLikeSet final : public COutputParamSet {
public:
    using COutputParamSet::COutputParamSet;

protected:
    bool IsPlot() const override { return false; }
    OutputDefaults ReadDefaults(IGeneralSettings* settings) const override { return ReadGroup<Group>(settings); }
    int32_t InitialOutputMode() const override { return ENGR_MODE_COMBINED; }
    // Three doubles, the repeats, five doubles, the mode, four doubles and the time: 24 + 4 + 40 +
    // 4 + 32 + 4 = 108 bytes, in step with SaveHead.
    uint64_t HeadBytes() const override { return 3 * 8 + 4 + 5 * 8 + 4 + 4 * 8 + 4; }
    void SaveHead(CBinFileArchiver* a, const OutputParamValues& v) const override
    {
        const double first[3] = {v.repeatWidth, v.repeatHeight, v.drop};
        a->SaveValueA(first, 3);
        // The repeats sit between two runs of doubles, which is why the values are split into
        // three arrays. LoadHead must read in this same sequence, or everything after the first
        // difference is shifted.
        a->SaveValue(v.repeats);
        const double second[5] = {v.hres, v.vres, v.width, v.circumference, v.start};
        a->SaveValueA(second, 5);
        a->SaveValue(v.outputMode);
        const double third[4] = {v.power, v.speed, v.focus, v.pulsLength};
        a->SaveValueA(third, 4);
        a->SaveValue(v.time);
    }
    void LoadHead(CBinFileArchiver* a, OutputParamValues& v) const override
    {
        double first[3] = {};
        double second[5] = {};
        double third[4] = {};
        a->LoadValueA(first, 3);
        a->LoadValue(v.repeats);
        a->LoadValueA(second, 5);
        a->LoadValue(v.outputMode);
        a->LoadValueA(third, 4);
        a->LoadValue(v.time);
        // Start positions are not part of this head, so a load leaves them untouched.
        v.repeatWidth = first[0];
        v.repeatHeight = first[1];
        v.drop = first[2];
        v.hres = second[0];
        v.vres = second[1];
        v.width = second[2];
        v.circumference = second[3];
        v.start = second[4];
        v.power = third[0];
        v.speed = third[1];
        v.focus = third[2];
        v.pulsLength = third[3];
    }
    bool MayBeOutput(const OutputParamValues& v) const override
    {
        // Repeats must lie between 1 and 1200, and one repeat may be as high as the circumference
        // but no higher.
        return v.repeats >= 1 && v.repeats <= 1200 && v.circumference > 0 && v.repeatWidth > 0 &&
               v.repeatHeight > 0 && v.repeatHeight <= v.circumference && v.hres > 0 && v.vres > 0 && v.width > 0 &&
               v.drop >= 0 && v.start >= 0 && v.focus >= 0 && v.speed >= 0 && v.power >= 0;
    }
    // No limits apply here, in contrast to the 15 to 250 of the plot set.
    double ClampFocus(double focus) const override { return focus; }
    void TakeDefaultTime(OutputParamValues& v) const override
    {
        // A speed of 0 passes the outputable rule; it gives no time rather than a division by 0.
        if (v.speed == 0) {
            v.time = 0;
            return;
        }
        // With circumference 640, speed 2, width 1000 and hres 10 this is 640 / 2000 * 10000.5 =
        // 3200.16, cut to 3200. The two cylindrical modes below raise that to 8000.
        double t = std::trunc(v.circumference / (v.speed * 1000) * (v.width * v.hres + 0.5));
        if (v.outputMode == ENGR_MODE_ZYLINDRISCH || v.outputMode == ENGR_MODE_ZYLINDRISCH_INVERS)
            t *= 2.5;
        // The minimum is applied after the factor: a value of 15 becomes 30 in the other modes,
        // but 37.5 in a cylindrical one, which already exceeds it.
        if (t < 30)
            t = 30;
        v.time = TruncateTo<uint32_t>(t);
    }
};

}  // namespace

// Engrave and expose share one template and therefore one record layout; they differ in where
// their defaults come from. An unknown mode gives a null pointer instead of an exception, and
// COutputParam::Create turns that into OUTPUTPARAM_E_KIND.
std::unique_ptr<COutputParamSet> COutputParamSet::Make(SetOwner& owner, uint16_t mode, uint16_t screenNr,
                                                       uint16_t graphSize)
{
    switch (mode) {
    case OUTPUTPARAM_PLOT: return std::make_unique<CPlotSet>(owner, mode, screenNr, graphSize);
    case OUTPUTPARAM_ENGRAVE:
        return std::make_unique<CEngraveLikeSet<IEngraveOutputParamReg>>(owner, mode, screenNr, graphSize);
    case OUTPUTPARAM_EXPOSE:
        return std::make_unique<CEngraveLikeSet<IExposeOutputParamReg>>(owner, mode, screenNr, graphSize);
    default: return nullptr;
    }
}

}  // namespace outputparam_detail
