/*
 * Implements a set of Windows C runtime functions: random numbers, path splitting and joining,
 * date and time text, case-insensitive comparison and integer formatting. Results go into buffers
 * the caller owns; the path functions cut what does not fit, while the number and date functions
 * take no size and need enough room from the caller. The only state kept here is the random
 * generator's, one per thread.
 */
#include "platform/win32/crt.h"

#include <cstring>

#include "platform/win32/Clock.h"

namespace {

thread_local uint32_t t_randState = 1;

// Copies at most `size - 1` bytes of [begin, end) and the NUL; nothing for a null target.
void CopyPart(char* target, size_t size, const char* begin, const char* end)
{
    if (!target)
        return;
    // `size` must be at least 1, since size - 1 would wrap around at 0.
    size_t length = static_cast<size_t>(end - begin);
    if (length > size - 1)
        length = size - 1;
    std::memcpy(target, begin, length);
    target[length] = '\0';
}

// Folds ASCII letters only. The unsigned parameter keeps bytes above 0x7F positive, so they
// compare above ASCII.
int FoldCase(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

char* UnsignedToText(uint32_t value, bool negative, char* buffer, int radix)
{
    if (!buffer)
        return buffer;
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    // Radix 2 needs the most digits, 32 for a 32-bit value. They are produced lowest first and
    // copied out in reverse.
    char digits[33];
    int count = 0;
    do {
        uint32_t digit = value % static_cast<uint32_t>(radix);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
        value /= static_cast<uint32_t>(radix);
    } while (value != 0);
    char* out = buffer;
    if (negative)
        *out++ = '-';
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
    return buffer;
}

char* SignedToText(int32_t value, char* buffer, int radix)
{
    // Only radix 10 shows a sign; -1 in radix 16 becomes "ffffffff". Negating as unsigned avoids
    // the overflow that -2147483648 would cause as an int.
    if (radix == 10 && value < 0)
        return UnsignedToText(0u - static_cast<uint32_t>(value), true, buffer, radix);
    return UnsignedToText(static_cast<uint32_t>(value), false, buffer, radix);
}

void Append(char*& out, char* limit, const char* text)
{
    while (*text && out < limit)
        *out++ = *text++;
}

}  // namespace

namespace crt {

int rand()
{
    // Unsigned arithmetic wraps modulo 2^32, and the result is bits 16 to 30, so 0 to 32767. From
    // state 1 the new state is 2745024 and the result 41.
    t_randState = t_randState * 214013u + 2531011u;
    return static_cast<int>((t_randState >> 16) & 0x7FFFu);
}

void srand(unsigned int seed)
{
    t_randState = seed;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    if (!path)
        path = "";
    const char* p = path;
    if (p[0] != '\0' && p[1] == ':') {
        CopyPart(drive, _MAX_DRIVE, p, p + 2);
        p += 2;
    } else {
        // An empty range still writes the NUL, so the caller's drive buffer never keeps old text.
        CopyPart(drive, _MAX_DRIVE, p, p);
    }
    const char* lastSeparator = nullptr;
    const char* lastDot = nullptr;
    for (const char* q = p; *q; ++q) {
        if (*q == '\\' || *q == '/') {
            lastSeparator = q;
            // A dot before a separator belongs to a directory, so "a.b\c" has no extension.
            lastDot = nullptr;
        } else if (*q == '.') {
            lastDot = q;
        }
    }
    const char* name = lastSeparator ? lastSeparator + 1 : p;
    CopyPart(dir, _MAX_DIR, p, name);
    const char* end = name + std::strlen(name);
    const char* dot = lastDot ? lastDot : end;
    // Only the last dot splits the name: "C:\dir\file.tar.gz" gives "C:", "\dir\", "file.tar" and
    // ".gz".
    CopyPart(fname, _MAX_FNAME, name, dot);
    CopyPart(ext, _MAX_EXT, dot, end);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext)
{
    if (!path)
        return;
    char* out = path;
    // Keeps one byte back for the NUL, so `path` must have room for _MAX_PATH bytes.
    char* const limit = path + _MAX_PATH - 1;
    // As the Windows runtime does, only the drive's letter is taken.
    if (drive && *drive && out < limit) {
        *out++ = *drive;
        if (out < limit)
            *out++ = ':';
    }
    if (dir && *dir) {
        Append(out, limit, dir);
        char last = dir[std::strlen(dir) - 1];
        if (last != '\\' && last != '/' && out < limit)
            *out++ = '\\';
    }
    if (fname)
        Append(out, limit, fname);
    if (ext && *ext) {
        if (*ext != '.' && out < limit)
            *out++ = '.';
        Append(out, limit, ext);
    }
    *out = '\0';
}

char* _strdate(char* buffer)
{
    if (!buffer)
        return buffer;
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Each part must stay below 100 to fit two digits, hence the year's remainder: 2024 gives 24.
    // The text takes 9 bytes with its NUL.
    const unsigned parts[3] = {now.wMonth, now.wDay, static_cast<unsigned>(now.wYear % 100)};
    for (int i = 0; i < 3; ++i) {
        buffer[i * 3] = static_cast<char>('0' + parts[i] / 10);
        buffer[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
        buffer[i * 3 + 2] = i < 2 ? '/' : '\0';
    }
    return buffer;
}

char* _strtime(char* buffer)
{
    if (!buffer)
        return buffer;
    SYSTEMTIME now;
    GetLocalTime(&now);
    const unsigned parts[3] = {now.wHour, now.wMinute, now.wSecond};
    for (int i = 0; i < 3; ++i) {
        buffer[i * 3] = static_cast<char>('0' + parts[i] / 10);
        buffer[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
        buffer[i * 3 + 2] = i < 2 ? ':' : '\0';
    }
    return buffer;
}

int _stricmp(const char* a, const char* b)
{
    if (!a || !b)
        return kCompareError;
    int left, right;
    // Stops at the first difference or at a shared end; a string that is a prefix of the other
    // compares lower, because its NUL is 0.
    do {
        left = FoldCase(static_cast<unsigned char>(*a++));
        right = FoldCase(static_cast<unsigned char>(*b++));
    } while (left != 0 && left == right);
    return left - right;
}

int _strnicmp(const char* a, const char* b, size_t count)
{
    // Tested before the null check, so a zero count compares equal even for null pointers; it also
    // keeps --count below from wrapping.
    if (count == 0)
        return 0;
    if (!a || !b)
        return kCompareError;
    int left, right;
    do {
        left = FoldCase(static_cast<unsigned char>(*a++));
        right = FoldCase(static_cast<unsigned char>(*b++));
    } while (--count != 0 && left != 0 && left == right);
    return left - right;
}

char* _itoa(int value, char* buffer, int radix)
{
    return SignedToText(value, buffer, radix);
}

char* _ltoa(LONG value, char* buffer, int radix)
{
    return SignedToText(value, buffer, radix);
}

int64_t time(int64_t* out)
{
    int64_t now = win32::UnixTimeNow();
    if (out)
        *out = now;
    return now;
}

}  // namespace crt
