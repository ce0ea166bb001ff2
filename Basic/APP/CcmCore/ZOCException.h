// ZOCException: the one exception the colour module throws, by value. It carries an error number,
// a level (3 in every throw of the module), a short English message and a detail text, often
// empty. Copying copies all four; the destructor is its only virtual member.
//
//   code  message               context
//   1     "no system directory"
//   10    "opening error"       "profile = " and the path
//   22    "out of range"
//   30    "out of memory"
//   512   "white point error"
//   512   "profile error"       "color space = " and the colour space signature
//   512   "unsupported"         "color space = " and the kind
//   514   "checksum error"      "CIETable[" illuminant "][" observer "]"
//   516   "signal error"        "error " code " = " text (an error reported by Little CMS)
// Numbers in contexts are decimal.
#pragma once

#include <string>

class ZOCException {
public:
    ZOCException(int code, std::string message, std::string context = std::string());
    ZOCException(const ZOCException&) = default;
    ZOCException& operator=(const ZOCException&) = default;
    virtual ~ZOCException();

    int getCode() const { return code_; }
    int getLevel() const { return level_; }
    const std::string& getMessage() const { return message_; }
    const std::string& getContext() const { return context_; }

private:
    int code_;
    int level_;
    std::string message_;
    std::string context_;
};
