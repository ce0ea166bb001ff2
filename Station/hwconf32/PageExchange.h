// The exchange of the machine and application pages' controls with the setup entries, one
// routine per kind of control, and the pages' binding tables that name them. Loading re-reads
// the entry (as HDWSETUP_GetSetupValue does); saving sets it and writes it at once (as
// HDWSETUP_SetSetupValue does), whatever the sheet's outcome later. Nothing is validated: a
// text that is no number reads as HELPER_atof reads it, a value outside a range is limited.
// User-interface thread only.
#pragma once

#include <cmath>
#include <cstddef>

#include "Station/hwconf32/detail/Local.h"
#include "platform/ui/DataExchange.h"

namespace hwconf32 {

// A number edit: loading shows the value with `format` ("%0.1lf", "%0.3lf", "%0.5lf", or "%d"
// of the low 16 bits of the value cut to a whole number); saving reads the text, limited to
// [minimum, maximum].
HWCONF32_LOCAL void DDX_SetupNumber(CDataExchange* pDX, int nIDC, int entry, const char* format,
                                    double minimum = -HUGE_VAL, double maximum = HUGE_VAL);
// A check box: the check state is the value cut to a whole number; saving stores 1 or 0.
HWCONF32_LOCAL void DDX_SetupCheck(CDataExchange* pDX, int nIDC, int entry);
// A list of texts: loading selects the item of exactly the entry's text; a text the list lacks
// is added and selected with `addMissing`, else item 0 is selected. Saving stores the text.
HWCONF32_LOCAL void DDX_SetupTextList(CDataExchange* pDX, int nIDC, int entry, bool addMissing);
// A list whose items stand for values (values[i] for item i): loading selects the last item of
// the entry's whole value (item 0 when none has it); saving stores the selected item's value.
HWCONF32_LOCAL void DDX_SetupIndexList(CDataExchange* pDX, int nIDC, int entry, const double* values, int count);
// A text edit: the entry's text.
HWCONF32_LOCAL void DDX_SetupText(CDataExchange* pDX, int nIDC, int entry);

// The item of the list whose text is exactly `text` (case counts); -1 when there is none.
HWCONF32_LOCAL int FindExactItem(ui::Window* list, LPCTSTR text);

// One control bound to one setup entry.
struct SetupBinding {
    enum Kind { kNumber, kCheck, kTextList, kIndexList, kText };
    int control;
    int entry;
    Kind kind;
    const char* format = nullptr;  // kNumber
    double minimum = -HUGE_VAL;    // kNumber
    double maximum = HUGE_VAL;     // kNumber
    bool addMissing = false;       // kTextList
    const double* values = nullptr;  // kIndexList
    int valueCount = 0;              // kIndexList
};

// Runs the routine of each binding in table order.
HWCONF32_LOCAL void ExchangeBindings(CDataExchange* pDX, const SetupBinding* table, size_t count);

}  // namespace hwconf32
