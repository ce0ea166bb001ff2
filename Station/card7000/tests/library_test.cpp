// Loading and unloading the shared library: the application object starts at the first use
// and deletes the board objects when the library goes.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "Station/card7000/tests/CardTest.h"

namespace card7000_test {
namespace {

// dlsym gives null for a name the library does not export, so callers check the pointer before
// calling it. The cast takes the signature on trust from the call site.
template <class Function>
Function Find(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

TEST(Card7032Library, StartsAtFirstUseAndDeletesTheBoardsAtUnload)
{
    SendLogToFile();
    PortSimulator sim;
    void* library = dlopen(CARD7032_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    EXPECT_TRUE(LogLines().empty());  // loading touches nothing

    auto create = Find<int (*)()>(library, "CARD7000_CreateCardObjects");
    auto emulate = Find<void (*)(int)>(library, "CARD7000_SetEmulation");
    auto direction = Find<void (*)(int)>(library, "RXA7000_SetSMDirection");
    ASSERT_NE(nullptr, create);
    ASSERT_NE(nullptr, emulate);
    ASSERT_NE(nullptr, direction);
    // This is the mangled name of card7000::ResetPortShadows(). Internal functions must stay
    // hidden, so the lookup has to give null.
    EXPECT_EQ(nullptr, Find<void*>(library, "_ZN8card700017ResetPortShadowsEv"));
    EXPECT_EQ(1, create());
    emulate(1);
    direction(1);
    // InitInstance comes first because the create call is the first use. The direction call adds
    // no line here; its count appears at unload.
    EXPECT_EQ((std::vector<std::string>{"CARD7032.DLL InitInstance ", "CARD7000_CreateCardObjects ",
                                        "Card7000 SetEmulation TRUE "}),
              LogLines());

    ASSERT_EQ(0, dlclose(library));
    // RTLD_NOLOAD gives a handle only while the library is still resident, so null proves that
    // dlclose really unloaded it.
    EXPECT_EQ(nullptr, dlopen(CARD7032_PATH, RTLD_NOW | RTLD_NOLOAD));
    EXPECT_EQ("CARD7032 RXA SetSMDirectionCnt 1 ", LogLines().back());
    // After dlclose the emulate pointer dangles, so emulation is switched off directly for the
    // tests that follow.
    ASM_SetEmulation(0);
}

TEST(Card7032Library, AControllerSendAsTheFirstCallStartsTheLibraryBeforeItsOwnLines)
{
    SendLogToFile();
    PortSimulator sim;
    // Comparing against this count keeps the test independent of lines already in the log.
    const size_t before = LogLines().size();
    void* library = dlopen(CARD7032_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    EXPECT_EQ(before, LogLines().size());  // loading writes no line

    auto send = Find<int (*)(const char*)>(library, "GVL8000_RepSendTxt");
    ASSERT_NE(nullptr, send);
    EXPECT_EQ(before, LogLines().size());  // neither does looking an export up
    EXPECT_EQ(0, send("AB"));
    EXPECT_EQ(0, send("CD"));
    const std::vector<std::string> lines = LogLines();
    // Without this check a log shorter than before would put the iterator below past the end.
    ASSERT_GE(lines.size(), before);
    EXPECT_EQ((std::vector<std::string>{"CARD7032.DLL InitInstance ",
                                        "GVL8000_RepSendTxt: no board object (CARD7000_CreateCardObjects not called)",
                                        "GVL8000_RepSendTxt: no board object (CARD7000_CreateCardObjects not called)"}),
              std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()));
    EXPECT_TRUE(sim.Events().empty());  // no board, no port access

    ASSERT_EQ(0, dlclose(library));
}

}  // namespace
}  // namespace card7000_test
