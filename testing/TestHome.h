// TestHome: gives a test its own data root. It creates a fresh temporary folder, points
// $TARVO_HOME and $TARVO_INSTALL into it, makes it the current directory, and on destruction
// restores the old values and removes the folder. TarvoTestMain installs one around every
// test, so tests need not create their own; nest one only to switch roots inside a test.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
    std::filesystem::path previousDirectory_;
    std::optional<std::string> previousHome_;
    std::optional<std::string> previousInstall_;
};

}  // namespace testing_support
