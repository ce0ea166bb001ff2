// regtool: lists, exports and imports a key tree of the registry of the current data root
// ($TARVO_HOME), the way an operator inspects settings with a registry editor.
//
//   regtool list [KEY]             the tree under KEY (default: every root)
//   regtool export KEY [FILE|-]    writes the tree under KEY as a registry file (default: standard output)
//   regtool import FILE|-          reads a registry file and writes its keys and values
//
// KEY is a full key name such as HKEY_CURRENT_USER\Software\TarvoTrv (HKCU\... works too). The
// file format is described in RegFile.h. Exit status: 0 done, 1 failed (message on standard
// error), 2 bad arguments.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/win32/AtomicReplace.h"
#include "platform/win32/File.h"
#include "tools/regtool/RegFile.h"

namespace {

constexpr size_t kMaxFileSize = 64u << 20;

int Usage()
{
    std::fprintf(stderr,
                 "usage: regtool list [KEY]\n"
                 "       regtool export KEY [FILE|-]\n"
                 "       regtool import FILE|-\n");
    return 2;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "regtool: %s\n", message.c_str());
    return 1;
}

bool ReadInput(const std::string& name, std::string& text, std::string& error)
{
    std::istream* in = &std::cin;
    std::ifstream file;
    if (name != "-") {
        file.open(name, std::ios::binary);
        if (!file) {
            error = "cannot open " + name;
            return false;
        }
        in = &file;
    }
    text.clear();
    char buffer[65536];
    while (in->read(buffer, sizeof buffer) || in->gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in->gcount()));
        if (text.size() > kMaxFileSize) {
            error = name + " is larger than 64 MiB";
            return false;
        }
    }
    if (in->bad()) {
        error = "cannot read " + name;
        return false;
    }
    return true;
}

bool WriteOutput(const std::string& name, const std::string& text, std::string& error)
{
    if (name == "-") {
        std::cout << text << std::flush;
        return static_cast<bool>(std::cout) || (error = "cannot write to standard output", false);
    }
    // Written beside and renamed into place, so a failed export leaves an older file whole.
    win32::AtomicReplace replace(name, GENERIC_WRITE, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL);
    if (replace.Error() != 0 || replace.Write(text.data(), text.size()) != 0 || replace.Commit() != 0) {
        error = "cannot write " + name;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    std::string error;
    if (command == "list" && argc <= 3) {
        std::string text;
        const char* all[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", "HKEY_USERS"};
        if (argc == 3) {
            regtool::RegFile file;
            if (!regtool::ReadTree(argv[2], file, error))
                return Fail(error);
            text = regtool::ListTree(file);
        } else {
            for (const char* root : all) {
                regtool::RegFile file;
                if (!regtool::ReadTree(root, file, error))
                    return Fail(error);
                text += regtool::ListTree(file);
            }
        }
        std::cout << text;
        return 0;
    }
    if (command == "export" && (argc == 3 || argc == 4)) {
        regtool::RegFile file;
        std::string text;
        if (!regtool::ReadTree(argv[2], file, error) || !regtool::WriteRegFile(file, text, error) ||
            !WriteOutput(argc == 4 ? argv[3] : "-", text, error))
            return Fail(error);
        return 0;
    }
    if (command == "import" && argc == 3) {
        std::string text;
        regtool::RegFile file;
        if (!ReadInput(argv[2], text, error))
            return Fail(error);
        if (!regtool::ParseRegFile(text, file, error))
            return Fail(std::string(argv[2]) + ": " + error);
        if (!regtool::ApplyRegFile(file, error))
            return Fail(error);
        return 0;
    }
    return Usage();
}
