// CTextFileArchiver: the archiver that keeps values as text lines in a CStdioFile storage
// (Open with service 1), formatted and parsed with the caller's formats through the platform's
// one formatter and scanner. One archive belongs to one thread at a time.
//
// The archiver adds no key, separator or line end: the file holds exactly what the formats
// produce (no line-end translation), and two saves without a line end between them share one
// line. Each load reads the next whole line (a trailing "\n", and a "\r" in front of it, are
// not part of it) and parses it; the line is consumed whether or not the parse succeeds. Text
// behind the parsed item is ignored. Numbers use the "C" locale's forms whatever the process
// locale is.
//
// Formats are checked before use: exactly one conversion besides "%%", no %n and no '*', of
// the kind the value needs (integer d i u o x X, floating e f g a, string s or [set], character
// c; a char takes c or an integer conversion) and with an 8-bit size. The value goes through a
// temporary of the type the conversion names and must fit on the way (a save of 70000 with
// "%hd", a load of 70000 into a short). A string load needs a field width, and the sized form
// checks it against the buffer. A refused format raises 0x1043 on a save and 0x1041 on a load
// before anything is written or read; the target is left as it was.
//
// Failures (COmbraException*): saves 0x1043 (with the cause of a file-layer failure); loads
// 0x1044 with the file name when no line is left, 0x1041 when the line does not parse into
// exactly one value or the file layer fails; an archive without a stdio storage 0x1043 or 0x1041.
#pragma once

#include <cstddef>
#include <string>

#include "Basic/APP/coreio/CoreIOApi.h"
#include "Basic/APP/coreio/FileArchiver.h"
#include "platform/mfc/String.h"

class CStdioFile;

class COREIO_API CTextFileArchiver : public CFileArchiver {
public:
    CTextFileArchiver();
    ~CTextFileArchiver() override;

    // Formats the value with `format` and writes the text. LONG and ULONG are int and
    // unsigned int here.
    void SaveValue(int value, const char* format);
    void SaveValue(unsigned int value, const char* format);
    void SaveValue(short value, const char* format);
    void SaveValue(unsigned short value, const char* format);
    void SaveValue(float value, const char* format);
    void SaveValue(const char* value, const char* format);
    void SaveValue(char value, const char* format);

    // Reads the next line and parses it with `format` into the value.
    void LoadValue(int& value, const char* format);
    void LoadValue(unsigned int& value, const char* format);
    void LoadValue(short& value, const char* format);
    void LoadValue(unsigned short& value, const char* format);
    void LoadValue(float& value, const char* format);
    void LoadValue(char& value, const char* format);
    // Into the caller's buffer; the format's field width bounds the characters stored (a NUL
    // follows them), so the buffer must hold width + 1 bytes.
    void LoadValue(char*& value, const char* format);
    // The same, refusing a width that does not leave room for the NUL in `bufferSize` bytes.
    void LoadValue(char* buffer, size_t bufferSize, const char* format);
    template <size_t N>
    void LoadValue(char (&buffer)[N], const char* format)
    {
        LoadValue(static_cast<char*>(buffer), N, format);
    }

    // The next whole line, of any length, without its line end; 0x1044 with the file name
    // after the last line, 0x1041 when the file layer fails.
    void LoadLine(CString& line);

private:
    template <class T>
    void SaveInteger(T value, const char* format, bool allowCharacter);
    template <class T>
    void LoadInteger(T& value, const char* format, bool allowCharacter);
    void LoadText(char* buffer, size_t bufferSize, const char* format);
    // Writes the text as it is; the file layer's failures as 0x1043.
    void WriteText(const std::string& text);
    // The stdio storage, or null.
    CStdioFile* TextFile() const;
};
