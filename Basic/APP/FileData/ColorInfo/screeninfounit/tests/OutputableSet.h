// Gives an output parameter set values that may be output, as the screen tests and benchmarks
// need them: the raw data's defaults, one repeat, 100 x 200 mm at resolution 10 on 1600 x 640,
// and the outputable flag. The plot set works its circumference out itself.
#pragma once

#include "Includes/OutputParamItf.h"

namespace screeninfotest {

inline void MakeSetOutputable(IOutputParam* set, bool plot)
{
    set->SetDefaultFromRawData();
    set->SetRepeatsInCircumference(1);
    if (!plot)
        set->SetCircumference(640);
    set->SetRepeatWidth(100);
    set->SetRepeatHeight(200);
    set->SetHRes(10);
    set->SetVRes(10);
    set->SetWidth(1600);
    set->SetHeight(640);
    set->SetOutputable(1);
}

}  // namespace screeninfotest
