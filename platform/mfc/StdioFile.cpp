/*
 * Puts a read-ahead buffer and line-end translation on top of CFile. Reads come through NextByte,
 * so the CFile position runs ahead of the logical one by the bytes still unread. Write, Seek,
 * SetLength and Flush therefore call DropReadAhead first, while Open, Abort and Close just empty
 * the buffer. Writes are not buffered: they are translated and passed on at once.
 */
#include "platform/mfc/StdioFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/CodePage.h"

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {
constexpr size_t kReadBufferSize = 4096;
}  // namespace

// The bytes from pos up to end have been read from the file but not handed out; pos == end means
// empty.
struct CStdioFile::ReadBuffer {
    std::vector<char> data = std::vector<char>(kReadBufferSize);
    size_t pos = 0;
    size_t end = 0;
};

CStdioFile::CStdioFile() : m_bText(TRUE), m_bAppend(FALSE), m_pBuffer(std::make_unique<ReadBuffer>()) {}

// Delegating first completes the object, so its destructor runs when the failed Open is turned
// into an exception.
CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) : CStdioFile()
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile() = default;

BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Bytes of a file opened earlier must not be served as content of the new one.
    m_pBuffer->pos = m_pBuffer->end = 0;
    m_bText = (nOpenFlags & typeBinary) ? FALSE : TRUE;
    m_bAppend = (nOpenFlags & modeCreate) ? (nOpenFlags & modeNoTruncate) != 0 : (nOpenFlags & modeWrite) != 0;
    // The text and binary flags are dealt with here and removed before CFile sees them.
    return CFile::Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText | typeBinary), pError);
}

void CStdioFile::DropReadAhead()
{
    // After 4096 bytes were read and 100 used, ahead is 3996 and the handle moves back by that
    // much. The count has to be taken before the buffer is reset.
    size_t ahead = m_pBuffer->end - m_pBuffer->pos;
    m_pBuffer->pos = m_pBuffer->end = 0;
    if (ahead)
        CFile::Seek(-static_cast<LONG>(ahead), current);
}

// Overwrites the buffer from its start, so it may be called only when no unread bytes are left.
BOOL CStdioFile::FillReadBuffer()
{
    m_pBuffer->pos = 0;
    m_pBuffer->end = CFile::Read(m_pBuffer->data.data(), static_cast<UINT>(m_pBuffer->data.size()));
    return m_pBuffer->end != 0;
}

int CStdioFile::NextByte()
{
    if (m_pBuffer->pos == m_pBuffer->end && !FillReadBuffer())
        return -1;
    // The unsigned cast keeps byte 0xFF at 255, apart from the -1 that marks the end.
    int byte = static_cast<unsigned char>(m_pBuffer->data[m_pBuffer->pos++]);
    // Text mode: "\r\n" reads as "\n"; a lone '\r' stays.
    if (byte == '\r' && m_bText) {
        if (m_pBuffer->pos == m_pBuffer->end) {
            // Keep the '\r' in the buffer while the next block is read, so both can be seen.
            m_pBuffer->data[0] = '\r';
            UINT more = CFile::Read(m_pBuffer->data.data() + 1, static_cast<UINT>(m_pBuffer->data.size() - 1));
            // The '\r' in slot 0 counts as used. If nothing more was read, end is 1 as well, the
            // buffer is empty and the lone '\r' is returned.
            m_pBuffer->pos = 1;
            m_pBuffer->end = 1 + more;
        }
        if (m_pBuffer->pos < m_pBuffer->end && m_pBuffer->data[m_pBuffer->pos] == '\n') {
            ++m_pBuffer->pos;
            return '\n';
        }
    }
    return byte;
}

void CStdioFile::WriteString(LPCSTR lpsz)
{
    if (lpsz)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        return nullptr;
    // The logical position, needed to go back when the converted text does not fit.
    DWORD start = GetPosition();
    std::string piece;
    while (piece.size() + 1 < nMax) {
        int byte = NextByte();
        if (byte < 0)
            break;
        piece += static_cast<char>(byte);
        if (byte == '\n')
            break;
    }
    if (piece.empty()) {
        lpsz[0] = '\0';
        return nullptr;
    }
    // A piece cut inside a character is still UTF-8; the rest of the character comes next.
    size_t whole = piece.size();
    // An incomplete UTF-8 character has at most 3 bytes, so the search for its first byte goes
    // back no further.
    for (size_t back = 1; back <= 3 && back <= piece.size(); ++back) {
        unsigned char b = static_cast<unsigned char>(piece[piece.size() - back]);
        if ((b & 0xC0) != 0x80) {
            // Left out of the check only when the bytes are a well-formed start of a character.
            if (win32::Utf8SequenceLength(b) > back && win32::DecodeUtf8(piece, piece.size() - back).length == back)
                whole = piece.size() - back;
            break;
        }
    }
    if (!win32::IsValidUtf8(std::string_view(piece).substr(0, whole))) {
        // Read as 1252: take as many bytes as fit the buffer once converted, and leave the
        // rest to the next call (only the final '\n' may stand for two bytes on disk).
        std::string converted;
        size_t taken = 0;
        for (; taken < piece.size(); ++taken) {
            std::string one = win32::Cp1252ToUtf8(std::string_view(piece).substr(taken, 1));
            if (converted.size() + one.size() > nMax - 1)
                break;
            converted += one;
        }
        // With nMax 5 and the bytes 'a', 0xE9, 'b', 'c', the converted text takes 1 + 2 + 1 = 4
        // bytes, so taken is 3 and the file goes back to start + 3, in front of 'c'.
        if (taken < piece.size())
            Seek(static_cast<LONG>(start + taken), begin);
        piece = converted;
    }
    std::memcpy(lpsz, piece.data(), piece.size());
    lpsz[piece.size()] = '\0';
    return lpsz;
}

BOOL CStdioFile::ReadString(CString& rString)
{
    std::string line;
    // Tells an empty line, which returns TRUE, from the end of the file; a last line without '\n'
    // also counts as a line.
    bool any = false;
    for (int byte; (byte = NextByte()) >= 0;) {
        any = true;
        if (byte == '\n')
            break;
        line += static_cast<char>(byte);
    }
    if (!any) {
        rString.Empty();
        return FALSE;
    }
    std::string text = win32::DecodeTextLine(line);
    rString = CString(text.data(), static_cast<int>(text.size()));
    return TRUE;
}

DWORD CStdioFile::GetPosition() const
{
    // Counts bytes on disk: a "\r\n" read as one '\n' still advances the position by 2.
    return CFile::GetPosition() - static_cast<DWORD>(m_pBuffer->end - m_pBuffer->pos);
}

CFile* CStdioFile::Duplicate() const
{
    AfxThrowNotSupportedException();
}

LONG CStdioFile::Seek(LONG lOff, UINT nFrom)
{
    // Makes an offset from current relative to the logical position and not to the end of the
    // read-ahead.
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

void CStdioFile::SetLength(DWORD dwNewLen)
{
    // Also keeps buffered bytes from beyond a shorter length from being read later.
    DropReadAhead();
    CFile::SetLength(dwNewLen);
}

DWORD CStdioFile::GetLength() const
{
    return CFile::GetLength();
}

// nCount counts bytes after translation, so text mode may use up more bytes on disk than it
// returns. A short count means the end of the file.
UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    char* out = static_cast<char*>(lpBuf);
    UINT done = 0;
    for (; done < nCount; ++done) {
        int byte = NextByte();
        if (byte < 0)
            break;
        out[done] = static_cast<char>(byte);
    }
    return done;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    // Otherwise the data would land behind the read-ahead and not at the logical position.
    DropReadAhead();
    if (m_bAppend)
        CFile::Seek(0, end);
    if (!m_bText) {
        CFile::Write(lpBuf, nCount);
        return;
    }
    const char* in = static_cast<const char*>(lpBuf);
    std::string text;
    text.reserve(nCount + nCount / 16);
    for (UINT i = 0; i < nCount; ++i) {
        // Each '\n' gets a '\r', whatever stands before it, so callers pass bare '\n' line ends.
        if (in[i] == '\n')
            text += '\r';
        text += in[i];
    }
    CFile::Write(text.data(), static_cast<UINT>(text.size()));
}

void CStdioFile::LockRange(DWORD, DWORD)
{
    AfxThrowNotSupportedException();
}

void CStdioFile::UnlockRange(DWORD, DWORD)
{
    AfxThrowNotSupportedException();
}

void CStdioFile::Abort()
{
    m_pBuffer->pos = m_pBuffer->end = 0;
    CFile::Abort();
}

void CStdioFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    DropReadAhead();
    CFile::Flush();
}

void CStdioFile::Close()
{
    m_pBuffer->pos = m_pBuffer->end = 0;
    CFile::Close();
}
