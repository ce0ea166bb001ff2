// KitDisplayRecorder: the imaging kit's display handler of tests. Installed for its lifetime, it
// records every error the kit would show (code and text). Test code only; one thread.
#pragma once

#include <string>
#include <vector>

#include "platform/imaging/ImagingKit.h"

namespace testing_support {

class KitDisplayRecorder : public imagingkit::DisplayHandler {
public:
    struct Shown {
        int code;
        std::string text;
    };
    KitDisplayRecorder() : m_previous(imagingkit::InstallDisplayHandler(this)) {}
    ~KitDisplayRecorder() override { imagingkit::InstallDisplayHandler(m_previous); }
    KitDisplayRecorder(const KitDisplayRecorder&) = delete;
    KitDisplayRecorder& operator=(const KitDisplayRecorder&) = delete;
    void Display(HWND, int code, const char* text) override { shown.push_back({code, text != nullptr ? text : ""}); }

    std::vector<Shown> shown;

private:
    imagingkit::DisplayHandler* m_previous;
};

}  // namespace testing_support
