// The text manager's test set-up: a framework host with the real settings store and the
// registered TextHub module, whose text manager lives in the host apartment (this thread).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Includes/TextManagerItf.h"
#include "platform/mfc/StringTable.h"
#include "platform/texts/TextLibraries.h"
#include "testing/fwhost/FwFrameworkHost.h"

inline std::string Utf8(const CString& text)
{
    return static_cast<const char*>(text);
}

// Takes a BSTR out-argument's result and frees it.
class OutBstr {
public:
    OutBstr() = default;
    ~OutBstr() { SysFreeString(value); }
    OutBstr(const OutBstr&) = delete;
    OutBstr& operator=(const OutBstr&) = delete;
    BSTR* operator&() { return &value; }
    std::string Text() const { return com::BstrToUtf8(value); }
    BSTR value = nullptr;
};

class TextHubTest : public ::testing::Test {
protected:
    void TearDown() override { SetThreadLocale(0x0409); }

    ITextManager* Manager() { return host.textManager; }
    int Result()
    {
        int result = 99;
        EXPECT_EQ(Manager()->GetResult(&result), S_OK);
        return result;
    }

    FwFrameworkHost host{FwHostServers{TARVO_REGISTRYUNIT_SERVER, nullptr, TARVO_TEXTHUB_SERVER}};
};
