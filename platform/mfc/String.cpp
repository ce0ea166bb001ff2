/*
 * Keeps a zero-terminated byte string and its length in a malloc block that the object owns alone.
 * An m_nAllocLength of 0 means that m_pchData points at the shared g_emptyText, which must not be
 * freed or changed; otherwise the block has m_nAllocLength + 1 bytes. Copies go through AssignCopy
 * and appends through ConcatInPlace, and both get their room from Reserve. Edits that may lengthen
 * the text build it in a std::string and assign it back. After writing through GetBuffer,
 * ReleaseBuffer must be called, because the length is stored and not measured.
 */
#include "platform/mfc/String.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/mfc/Exception.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/StringTable.h"
#include "platform/mfc/detail/Utf8Case.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Format.h"

namespace {

char g_emptyText[1] = {'\0'};

// Refuses lengths above INT_MAX - 1, so that the length plus the terminator still fits an int.
int CheckedLength(size_t length)
{
    if (length > static_cast<size_t>(INT_MAX - 1))
        AfxThrowMemoryException();
    return static_cast<int>(length);
}

int SafeLength(LPCSTR lpsz)
{
    return lpsz ? CheckedLength(std::strlen(lpsz)) : 0;
}

bool IsWhite(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

bool InSet(char ch, LPCSTR set)
{
    // The zero byte is excluded because strchr would find it as the set's own terminator.
    return ch != '\0' && set && std::strchr(set, ch) != nullptr;
}

// Null compares as an empty string. Only the sign of strcmp's result is defined, so it is reduced
// to -1, 0 or 1.
int CompareBytes(LPCSTR a, LPCSTR b)
{
    int result = std::strcmp(a ? a : "", b ? b : "");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}  // namespace

CString::CString() : m_pchData(g_emptyText), m_nDataLength(0), m_nAllocLength(0) {}

// The default constructor sets up the valid empty state that AssignCopy reads, and lets the
// destructor run if the copy throws.
CString::CString(const CString& stringSrc) : CString()
{
    AssignCopy(stringSrc.m_pchData, stringSrc.m_nDataLength);
}

CString::CString(CString&& stringSrc) noexcept
    : m_pchData(stringSrc.m_pchData), m_nDataLength(stringSrc.m_nDataLength), m_nAllocLength(stringSrc.m_nAllocLength)
{
    // The source falls back to the shared text, so only one of the two objects frees the block.
    stringSrc.m_pchData = g_emptyText;
    stringSrc.m_nDataLength = 0;
    stringSrc.m_nAllocLength = 0;
}

CString::CString(LPCSTR lpsz) : CString()
{
    AssignCopy(lpsz, SafeLength(lpsz));
}

// Takes nLength bytes without looking for a terminator, so that many must be readable. Null or a
// length below 1 gives the empty string.
CString::CString(LPCSTR lpch, int nLength) : CString()
{
    AssignCopy(lpch, lpch && nLength > 0 ? nLength : 0);
}

CString::CString(char ch, int nRepeat) : CString()
{
    if (nRepeat > 0) {
        Reserve(nRepeat);
        std::memset(m_pchData, ch, static_cast<size_t>(nRepeat));
        m_nDataLength = nRepeat;
        m_pchData[nRepeat] = '\0';
    }
}

CString::~CString()
{
    if (m_nAllocLength)
        std::free(m_pchData);
}

// Makes room for nCapacity bytes plus the terminator and keeps the text. The block may move, so
// pointers into it must be taken again afterwards.
void CString::Reserve(int nCapacity)
{
    if (nCapacity <= m_nAllocLength && m_nAllocLength)
        return;
    if (nCapacity < 0 || nCapacity >= INT_MAX)
        AfxThrowMemoryException();
    // Grow by half again, so that appending in a loop stays linear.
    int64_t grown = std::max<int64_t>(nCapacity, static_cast<int64_t>(m_nAllocLength) * 3 / 2);
    // With room for 100 and a request for 101, grown is max(101, 150) = 150 and 151 bytes are
    // allocated.
    int capacity = static_cast<int>(std::min<int64_t>(grown, INT_MAX - 1));
    char* data = static_cast<char*>(m_nAllocLength ? std::realloc(m_pchData, static_cast<size_t>(capacity) + 1)
                                                   : std::malloc(static_cast<size_t>(capacity) + 1));
    // A failed realloc leaves the old block valid, and m_pchData still points to it.
    if (!data)
        AfxThrowMemoryException();
    if (!m_nAllocLength)
        data[0] = '\0';
    m_pchData = data;
    m_nAllocLength = capacity;
}

// Replaces the text with nLength bytes from lpsz; a length of 0 or less frees the block through
// Empty.
void CString::AssignCopy(LPCSTR lpsz, int nLength)
{
    if (nLength <= 0) {
        Empty();
        return;
    }
    // The source may lie inside this string's own buffer, which then already has the room.
    if (lpsz >= m_pchData && lpsz <= m_pchData + m_nDataLength && m_nAllocLength) {
        // Source and target may overlap: when "abcdef" is assigned from its own third byte, 4
        // bytes move to the front and the block is kept.
        std::memmove(m_pchData, lpsz, static_cast<size_t>(nLength));
    } else {
        if (nLength > m_nAllocLength)
            Reserve(nLength);
        std::memcpy(m_pchData, lpsz, static_cast<size_t>(nLength));
    }
    m_nDataLength = nLength;
    m_pchData[nLength] = '\0';
}

void CString::ConcatInPlace(LPCSTR lpsz, int nLength)
{
    if (nLength <= 0)
        return;
    // Written as a subtraction because the sum of the two lengths could overflow.
    if (nLength > INT_MAX - 1 - m_nDataLength)
        AfxThrowMemoryException();
    ptrdiff_t offset = -1;
    if (m_nAllocLength && lpsz >= m_pchData && lpsz <= m_pchData + m_nDataLength)
        offset = lpsz - m_pchData;  // appending a part of itself: find it again after growing
    Reserve(m_nDataLength + nLength);
    // The old pointer may be dead after Reserve. Appending the tail at offset 1 of "abc" to itself
    // reads "bc" from the new block and gives "abcbc".
    if (offset >= 0)
        lpsz = m_pchData + offset;
    std::memmove(m_pchData + m_nDataLength, lpsz, static_cast<size_t>(nLength));
    m_nDataLength += nLength;
    m_pchData[m_nDataLength] = '\0';
}

// Gives the block back, unlike ReleaseBuffer(0), which keeps it for reuse.
void CString::Empty()
{
    if (m_nAllocLength)
        std::free(m_pchData);
    m_pchData = g_emptyText;
    m_nDataLength = 0;
    m_nAllocLength = 0;
}

char CString::GetAt(int nIndex) const
{
    // The terminator's index, equal to m_nDataLength, is refused too.
    if (nIndex < 0 || nIndex >= m_nDataLength)
        AfxThrowInvalidArgException();
    return m_pchData[nIndex];
}

void CString::SetAt(int nIndex, char ch)
{
    // Also protects the shared empty text, whose length of 0 admits no index.
    if (nIndex < 0 || nIndex >= m_nDataLength)
        AfxThrowInvalidArgException();
    m_pchData[nIndex] = ch;
}

CString& CString::operator=(const CString& stringSrc)
{
    if (this != &stringSrc)
        AssignCopy(stringSrc.m_pchData, stringSrc.m_nDataLength);
    return *this;
}

CString& CString::operator=(CString&& stringSrc) noexcept
{
    if (this != &stringSrc) {
        if (m_nAllocLength)
            std::free(m_pchData);
        m_pchData = stringSrc.m_pchData;
        m_nDataLength = stringSrc.m_nDataLength;
        m_nAllocLength = stringSrc.m_nAllocLength;
        stringSrc.m_pchData = g_emptyText;
        stringSrc.m_nDataLength = 0;
        stringSrc.m_nAllocLength = 0;
    }
    return *this;
}

CString& CString::operator=(LPCSTR lpsz)
{
    AssignCopy(lpsz, SafeLength(lpsz));
    return *this;
}

CString& CString::operator=(char ch)
{
    AssignCopy(&ch, 1);
    return *this;
}

CString& CString::operator+=(const CString& string)
{
    // s += s works too, since ConcatInPlace finds its source again after growing.
    ConcatInPlace(string.m_pchData, string.m_nDataLength);
    return *this;
}

CString& CString::operator+=(LPCSTR lpsz)
{
    ConcatInPlace(lpsz, SafeLength(lpsz));
    return *this;
}

CString& CString::operator+=(char ch)
{
    ConcatInPlace(&ch, 1);
    return *this;
}

// The operators here append to a copy of the left operand, so neither operand changes.
CString operator+(const CString& string1, const CString& string2)
{
    CString result(string1);
    result += string2;
    return result;
}

CString operator+(const CString& string, LPCSTR lpsz)
{
    CString result(string);
    result += lpsz;
    return result;
}

CString operator+(LPCSTR lpsz, const CString& string)
{
    CString result(lpsz);
    result += string;
    return result;
}

CString operator+(const CString& string, char ch)
{
    CString result(string);
    result += ch;
    return result;
}

CString operator+(char ch, const CString& string)
{
    CString result(ch);
    result += string;
    return result;
}

int CString::Compare(LPCSTR lpsz) const
{
    return CompareBytes(m_pchData, lpsz);
}

int CString::CompareNoCase(LPCSTR lpsz) const
{
    // Copies are needed because the case conversion works in place and neither text may be
    // changed.
    std::string a(m_pchData, static_cast<size_t>(m_nDataLength));
    std::string b(lpsz ? lpsz : "");
    mfc::detail::Utf8ToLowerInPlace(a.data(), a.size());
    mfc::detail::Utf8ToLowerInPlace(b.data(), b.size());
    return CompareBytes(a.c_str(), b.c_str());
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, m_nDataLength);
}

CString CString::Mid(int nFirst, int nCount) const
{
    // The start is clamped first because the limit of the count depends on it: Mid(3, 10) on
    // "hello" becomes 2 bytes from index 3, "lo".
    nFirst = std::clamp(nFirst, 0, m_nDataLength);
    nCount = std::clamp(nCount, 0, m_nDataLength - nFirst);
    return CString(m_pchData + nFirst, nCount);
}

CString CString::Left(int nCount) const
{
    return CString(m_pchData, std::clamp(nCount, 0, m_nDataLength));
}

CString CString::Right(int nCount) const
{
    nCount = std::clamp(nCount, 0, m_nDataLength);
    return CString(m_pchData + m_nDataLength - nCount, nCount);
}

// A null set counts as empty, so nothing is spanned and the result is empty.
CString CString::SpanIncluding(LPCSTR lpszCharSet) const
{
    return Left(static_cast<int>(std::strspn(m_pchData, lpszCharSet ? lpszCharSet : "")));
}

// With a null set no character stops the span, so the text is returned up to its first zero byte.
CString CString::SpanExcluding(LPCSTR lpszCharSet) const
{
    return Left(static_cast<int>(std::strcspn(m_pchData, lpszCharSet ? lpszCharSet : "")));
}

// m_nDataLength is not updated, so the conversion has to keep the number of bytes. The shared
// empty text is skipped.
void CString::MakeUpper()
{
    if (m_nAllocLength)
        mfc::detail::Utf8ToUpperInPlace(m_pchData, static_cast<size_t>(m_nDataLength));
}

void CString::MakeLower()
{
    if (m_nAllocLength)
        mfc::detail::Utf8ToLowerInPlace(m_pchData, static_cast<size_t>(m_nDataLength));
}

void CString::MakeReverse()
{
    // Reverses characters, keeping each well-formed UTF-8 sequence in its own order; the bytes
    // of a malformed one are reversed one by one.
    std::string reversed(static_cast<size_t>(m_nDataLength), '\0');
    size_t length = static_cast<size_t>(m_nDataLength);
    std::string_view text(m_pchData, length);
    for (size_t i = 0; i < length;) {
        win32::Utf8Char c = win32::DecodeUtf8(text, i);
        size_t n = c.valid ? c.length : 1;
        // Each piece lands mirrored from the end. For the bytes 61 C3 A9, the first goes to index
        // 3 - 0 - 1 = 2 and the pair to 3 - 1 - 2 = 0, giving C3 A9 61.
        std::memcpy(reversed.data() + (length - i - n), m_pchData + i, n);
        i += n;
    }
    if (length)
        std::memcpy(m_pchData, reversed.data(), length);
}

int CString::Replace(char chOld, char chNew)
{
    if (chOld == chNew)
        return 0;
    int count = 0;
    for (int i = 0; i < m_nDataLength; ++i)
        if (m_pchData[i] == chOld) {
            m_pchData[i] = chNew;
            ++count;
        }
    return count;
}

// The search goes on behind each hit, so hits do not overlap and inserted text is not searched:
// replacing "aa" by "b" in "aaa" gives "ba" and returns 1. A null lpszNew deletes the hits; a null
// or empty lpszOld changes nothing. The result is built apart, so both arguments may point into
// this string.
int CString::Replace(LPCSTR lpszOld, LPCSTR lpszNew)
{
    int oldLength = SafeLength(lpszOld);
    if (oldLength == 0)
        return 0;
    std::string result;
    std::string replacement(lpszNew ? lpszNew : "");
    int count = 0;
    const char* start = m_pchData;
    const char* end = m_pchData + m_nDataLength;
    for (const char* hit; start < end && (hit = std::strstr(start, lpszOld)) != nullptr; start = hit + oldLength) {
        result.append(start, hit);
        result += replacement;
        ++count;
    }
    if (count) {
        result.append(start, end);
        AssignCopy(result.data(), CheckedLength(result.size()));
    }
    return count;
}

// Closes the gaps in place; kept is never ahead of i, so no unread byte is overwritten. Removing
// 'a' from "banana" leaves "bnn" and returns 3.
int CString::Remove(char chRemove)
{
    int kept = 0;
    for (int i = 0; i < m_nDataLength; ++i)
        if (m_pchData[i] != chRemove)
            m_pchData[kept++] = m_pchData[i];
    int removed = m_nDataLength - kept;
    if (removed) {
        m_nDataLength = kept;
        m_pchData[kept] = '\0';
    }
    return removed;
}

int CString::Insert(int nIndex, char ch)
{
    // An index outside the text inserts at the nearer end.
    nIndex = std::clamp(nIndex, 0, m_nDataLength);
    std::string copy(m_pchData, static_cast<size_t>(m_nDataLength));
    copy.insert(static_cast<size_t>(nIndex), 1, ch);
    AssignCopy(copy.data(), CheckedLength(copy.size()));
    return m_nDataLength;
}

int CString::Insert(int nIndex, LPCSTR pstr)
{
    int insertLength = SafeLength(pstr);
    if (insertLength == 0)
        return m_nDataLength;
    nIndex = std::clamp(nIndex, 0, m_nDataLength);
    std::string copy(m_pchData, static_cast<size_t>(m_nDataLength));
    // pstr is read before AssignCopy touches the block, so it may point into this string.
    copy.insert(static_cast<size_t>(nIndex), pstr, static_cast<size_t>(insertLength));
    AssignCopy(copy.data(), CheckedLength(copy.size()));
    return m_nDataLength;
}

int CString::Delete(int nIndex, int nCount)
{
    // A negative index becomes 0 without shortening nCount.
    nIndex = std::max(nIndex, 0);
    if (nCount > 0 && nIndex < m_nDataLength) {
        nCount = std::min(nCount, m_nDataLength - nIndex);
        // The extra byte brings the terminator along: Delete(2, 3) on "abcdef" moves 6 - 2 - 3 + 1
        // = 2 bytes and leaves "abf".
        std::memmove(m_pchData + nIndex, m_pchData + nIndex + nCount,
                     static_cast<size_t>(m_nDataLength - nIndex - nCount) + 1);
        m_nDataLength -= nCount;
    }
    return m_nDataLength;
}

void CString::Format(LPCSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    FormatV(lpszFormat, args);
    va_end(args);
}

// Formats into a separate string first, so the arguments may refer to this string's own text. A
// null format or a failed formatting leaves the string empty.
void CString::FormatV(LPCSTR lpszFormat, va_list argList)
{
    std::string text;
    if (!lpszFormat || !win32::TryFormatV(text, lpszFormat, argList)) {
        Empty();
        return;
    }
    AssignCopy(text.data(), CheckedLength(text.size()));
}

// Counts the leading white space and removes it with one Delete, which does nothing for a count of
// 0.
void CString::TrimLeft()
{
    int i = 0;
    while (i < m_nDataLength && IsWhite(m_pchData[i]))
        ++i;
    Delete(0, i);
}

void CString::TrimLeft(char chTarget)
{
    int i = 0;
    while (i < m_nDataLength && m_pchData[i] == chTarget)
        ++i;
    Delete(0, i);
}

// A null set matches no character, so nothing is trimmed.
void CString::TrimLeft(LPCSTR lpszTargets)
{
    int i = 0;
    while (i < m_nDataLength && InSet(m_pchData[i], lpszTargets))
        ++i;
    Delete(0, i);
}

// n ends as the length to keep, and Delete cuts off what lies behind it.
void CString::TrimRight()
{
    int n = m_nDataLength;
    while (n > 0 && IsWhite(m_pchData[n - 1]))
        --n;
    Delete(n, m_nDataLength - n);
}

void CString::TrimRight(char chTarget)
{
    int n = m_nDataLength;
    while (n > 0 && m_pchData[n - 1] == chTarget)
        --n;
    Delete(n, m_nDataLength - n);
}

void CString::TrimRight(LPCSTR lpszTargets)
{
    int n = m_nDataLength;
    while (n > 0 && InSet(m_pchData[n - 1], lpszTargets))
        --n;
    Delete(n, m_nDataLength - n);
}

void CString::Trim()
{
    // The right end goes first, so that TrimLeft has fewer bytes to move.
    TrimRight();
    TrimLeft();
}

void CString::Trim(char chTarget)
{
    TrimRight(chTarget);
    TrimLeft(chTarget);
}

void CString::Trim(LPCSTR lpszTargets)
{
    TrimRight(lpszTargets);
    TrimLeft(lpszTargets);
}

int CString::Find(char ch) const
{
    return Find(ch, 0);
}

int CString::Find(char ch, int nStart) const
{
    // A start equal to the length finds nothing here, while the substring search accepts it.
    if (nStart < 0 || nStart >= m_nDataLength)
        return -1;
    const void* hit = std::memchr(m_pchData + nStart, ch, static_cast<size_t>(m_nDataLength - nStart));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - m_pchData) : -1;
}

int CString::Find(LPCSTR lpszSub) const
{
    return Find(lpszSub, 0);
}

int CString::Find(LPCSTR lpszSub, int nStart) const
{
    // The start may equal the length: strstr finds an empty lpszSub right where it begins.
    if (!lpszSub || nStart < 0 || nStart > m_nDataLength)
        return -1;
    const char* hit = std::strstr(m_pchData + nStart, lpszSub);
    return hit ? static_cast<int>(hit - m_pchData) : -1;
}

int CString::ReverseFind(char ch) const
{
    for (int i = m_nDataLength - 1; i >= 0; --i)
        if (m_pchData[i] == ch)
            return i;
    return -1;
}

int CString::FindOneOf(LPCSTR lpszCharSet) const
{
    for (int i = 0; i < m_nDataLength; ++i)
        if (InSet(m_pchData[i], lpszCharSet))
            return i;
    return -1;
}

LPSTR CString::GetBuffer(int nMinBufLength)
{
    // The 1 gives even an empty string a block to write to, since a capacity of 0 stands for the
    // shared text.
    Reserve(std::max({nMinBufLength, m_nDataLength, 1}));
    return m_pchData;
}

// Sets the length after direct writes: a negative value measures up to the first zero byte, and a
// larger one than the capacity is cut to it.
void CString::ReleaseBuffer(int nNewLength)
{
    if (!m_nAllocLength)
        return;
    // The scan stops at the capacity, so a buffer filled without a terminator counts in full.
    if (nNewLength < 0)
        nNewLength = static_cast<int>(strnlen(m_pchData, static_cast<size_t>(m_nAllocLength)));
    nNewLength = std::min(nNewLength, m_nAllocLength);
    m_nDataLength = nNewLength;
    m_pchData[nNewLength] = '\0';
}

// Bytes beyond the old text are left for the caller to fill; no ReleaseBuffer is needed as long as
// the length stays as set.
LPSTR CString::GetBufferSetLength(int nNewLength)
{
    nNewLength = std::max(nNewLength, 0);
    GetBuffer(nNewLength);
    m_nDataLength = nNewLength;
    m_pchData[nNewLength] = '\0';
    return m_pchData;
}

void CString::FreeExtra()
{
    if (m_nAllocLength > m_nDataLength) {
        // An empty string returns its block, because a block with capacity 0 could not be told
        // from the shared text.
        if (m_nDataLength == 0) {
            Empty();
            return;
        }
        char* data = static_cast<char*>(std::realloc(m_pchData, static_cast<size_t>(m_nDataLength) + 1));
        // A failed shrink is no error: the larger block stays in use.
        if (data) {
            m_pchData = data;
            m_nAllocLength = m_nDataLength;
        }
    }
}

// Searches under the resource handle of the thread's current module state, so AFX_MANAGE_STATE
// decides whose strings are found. An nID that is not found empties the string.
BOOL CString::LoadString(UINT nID)
{
    LPCSTR text = AfxFindString(AfxGetResourceHandle(), nID);
    if (!text) {
        Empty();
        return FALSE;
    }
    *this = text;
    return TRUE;
}

// These comparisons rest on Compare, so a null pointer equals an empty string.
bool operator==(const CString& s1, const CString& s2) { return s1.Compare(s2) == 0; }
bool operator==(const CString& s1, LPCSTR s2) { return s1.Compare(s2) == 0; }
bool operator==(LPCSTR s1, const CString& s2) { return s2.Compare(s1) == 0; }
bool operator!=(const CString& s1, const CString& s2) { return s1.Compare(s2) != 0; }
bool operator!=(const CString& s1, LPCSTR s2) { return s1.Compare(s2) != 0; }
bool operator!=(LPCSTR s1, const CString& s2) { return s2.Compare(s1) != 0; }
bool operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
bool operator<(const CString& s1, LPCSTR s2) { return s1.Compare(s2) < 0; }
// With the pointer on the left the operands are swapped and the test turns round: "a" < s holds
// when s.Compare("a") > 0.
bool operator<(LPCSTR s1, const CString& s2) { return s2.Compare(s1) > 0; }
bool operator>(const CString& s1, const CString& s2) { return s1.Compare(s2) > 0; }
bool operator>(const CString& s1, LPCSTR s2) { return s1.Compare(s2) > 0; }
bool operator>(LPCSTR s1, const CString& s2) { return s2.Compare(s1) < 0; }
bool operator<=(const CString& s1, const CString& s2) { return s1.Compare(s2) <= 0; }
bool operator<=(const CString& s1, LPCSTR s2) { return s1.Compare(s2) <= 0; }
bool operator<=(LPCSTR s1, const CString& s2) { return s2.Compare(s1) >= 0; }
bool operator>=(const CString& s1, const CString& s2) { return s1.Compare(s2) >= 0; }
bool operator>=(const CString& s1, LPCSTR s2) { return s1.Compare(s2) >= 0; }
bool operator>=(LPCSTR s1, const CString& s2) { return s2.Compare(s1) <= 0; }
