// The FakePattern the header's tests, fuzz replay and benchmarks run under: over the package
// fixture's three files (the tag file handed out), its FakeScreenInfo as screen info header and
// a new FakeColorInfo as colour info.
#pragma once

#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/model/TestModelContainerRoot.h"

namespace modeltest {

inline CComPtr<FakePattern> PatternOverFiles(TestModelContainerRoot& files, CComPtr<FakeColorInfo>& colorInfo)
{
    CComPtr<FakePattern> pattern = FakePattern::Make(1);
    pattern->archiver = &files.mainFile;
    pattern->tmpArchiver = &files.tmpFile;
    pattern->tagArchiver = &files.tagFile;
    pattern->handsOutTagArchiver = true;
    pattern->screenInfoHeader = static_cast<IScreenInfoHeader*>(pattern->screenInfo.p);
    colorInfo = FakeColorInfo::Make();
    pattern->colorInfo = colorInfo;
    return pattern;
}

}  // namespace modeltest
