// CString: the class library's 8-bit string. Text in memory is UTF-8 (the platform's ANSI code
// page); lengths, indexes and counts are in bytes, as in the class library's single-byte build.
// Format/FormatV go through the platform formatter (the Windows C runtime's format language).
// MakeUpper/MakeLower and CompareNoCase fold ASCII and the Latin letters of U+00C0..U+017F, which
// covers every letter of code page 1252; bytes that are not valid UTF-8 are left as they are.
// A CString owns its buffer; allocation failure throws CMemoryException*. One object is not safe
// for concurrent use from several threads; distinct objects are independent.
#pragma once

#include <cstdarg>

#include "platform/win32/WinTypes.h"

class CString {
public:
    CString();
    CString(const CString& stringSrc);
    CString(CString&& stringSrc) noexcept;
    CString(LPCSTR lpsz);  // null gives an empty string
    CString(LPCSTR lpch, int nLength);
    CString(char ch, int nRepeat = 1);
    ~CString();

    int GetLength() const { return m_nDataLength; }
    BOOL IsEmpty() const { return m_nDataLength == 0; }
    void Empty();

    // Byte access; an index outside 0..GetLength()-1 throws CInvalidArgException*.
    char GetAt(int nIndex) const;
    char operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, char ch);

    operator LPCSTR() const { return m_pchData; }

    CString& operator=(const CString& stringSrc);
    CString& operator=(CString&& stringSrc) noexcept;
    CString& operator=(LPCSTR lpsz);
    CString& operator=(char ch);

    CString& operator+=(const CString& string);
    CString& operator+=(LPCSTR lpsz);
    CString& operator+=(char ch);

    friend CString operator+(const CString& string1, const CString& string2);
    friend CString operator+(const CString& string, LPCSTR lpsz);
    friend CString operator+(LPCSTR lpsz, const CString& string);
    friend CString operator+(const CString& string, char ch);
    friend CString operator+(char ch, const CString& string);

    // <0, 0, >0 by byte value (Compare) or after case folding (CompareNoCase).
    int Compare(LPCSTR lpsz) const;
    int CompareNoCase(LPCSTR lpsz) const;
    int Collate(LPCSTR lpsz) const { return Compare(lpsz); }
    int CollateNoCase(LPCSTR lpsz) const { return CompareNoCase(lpsz); }

    // Substrings; counts and starts are clamped to the string, as in the class library.
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR lpszCharSet) const;
    CString SpanExcluding(LPCSTR lpszCharSet) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();

    // Replacements return the number of replaced occurrences; Remove the number of removed bytes.
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR lpszOld, LPCSTR lpszNew);
    int Remove(char chRemove);
    // Inserts before nIndex (clamped to 0..GetLength()); returns the new length.
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR pstr);
    // Deletes nCount bytes from nIndex (clamped); returns the new length.
    int Delete(int nIndex, int nCount = 1);

    // Formats with the platform formatter; a refused format (such as %n) leaves the string empty.
    void Format(LPCSTR lpszFormat, ...);
    void FormatV(LPCSTR lpszFormat, va_list argList);

    // Trims white space (space, tab, CR, LF, VT, FF), one character, or any of a set.
    void TrimLeft();
    void TrimLeft(char chTarget);
    void TrimLeft(LPCSTR lpszTargets);
    void TrimRight();
    void TrimRight(char chTarget);
    void TrimRight(LPCSTR lpszTargets);
    void Trim();
    void Trim(char chTarget);
    void Trim(LPCSTR lpszTargets);

    // Byte index of the first match at or after nStart, or -1.
    int Find(char ch) const;
    int Find(char ch, int nStart) const;
    int Find(LPCSTR lpszSub) const;
    int Find(LPCSTR lpszSub, int nStart) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR lpszCharSet) const;

    // A writable buffer of at least nMinBufLength bytes plus the terminating NUL; ReleaseBuffer
    // takes the new length (-1: up to the first NUL) and ends the direct access.
    LPSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);
    LPSTR GetBufferSetLength(int nNewLength);
    void FreeExtra();

    // Loads string nID of the current resource module in the thread's language; FALSE (and an
    // empty string) when no language of the module holds it.
    BOOL LoadString(UINT nID);

private:
    void AssignCopy(LPCSTR lpsz, int nLength);
    void Reserve(int nCapacity);
    void ConcatInPlace(LPCSTR lpsz, int nLength);

    LPSTR m_pchData;
    int m_nDataLength;
    int m_nAllocLength;  // 0 while m_pchData is the shared empty text
};

bool operator==(const CString& s1, const CString& s2);
bool operator==(const CString& s1, LPCSTR s2);
bool operator==(LPCSTR s1, const CString& s2);
bool operator!=(const CString& s1, const CString& s2);
bool operator!=(const CString& s1, LPCSTR s2);
bool operator!=(LPCSTR s1, const CString& s2);
bool operator<(const CString& s1, const CString& s2);
bool operator<(const CString& s1, LPCSTR s2);
bool operator<(LPCSTR s1, const CString& s2);
bool operator>(const CString& s1, const CString& s2);
bool operator>(const CString& s1, LPCSTR s2);
bool operator>(LPCSTR s1, const CString& s2);
bool operator<=(const CString& s1, const CString& s2);
bool operator<=(const CString& s1, LPCSTR s2);
bool operator<=(LPCSTR s1, const CString& s2);
bool operator>=(const CString& s1, const CString& s2);
bool operator>=(const CString& s1, LPCSTR s2);
bool operator>=(LPCSTR s1, const CString& s2);
