// CStdioFile: a CFile read and written as text lines. In text mode (the default; typeBinary
// turns it off) WriteString writes each "\n" as "\r\n" and reading turns "\r\n" into "\n".
// ReadString hands over one whole line of any length; a line whose bytes are not valid UTF-8 is
// taken as Windows-1252 and handed over converted to UTF-8. Reads are buffered; GetPosition and
// Seek account for the buffer. As with the C runtime's "a" mode, a file opened modeWrite
// without modeCreate, or with modeCreate | modeNoTruncate, takes every write at its end.
// Locking and Duplicate are not offered (CNotSupportedException*).
// One object is not safe for concurrent use.
#pragma once

#include <memory>

#include "platform/mfc/File.h"

class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    // Opens the file or throws CFileException*.
    CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    // Writes the text (no line end is added).
    virtual void WriteString(LPCSTR lpsz);
    // Reads up to nMax - 1 bytes, stopping behind a "\n" (which is kept); null at the end of the file.
    virtual LPSTR ReadString(LPSTR lpsz, UINT nMax);
    // Reads the next line without its line end; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);

    DWORD GetPosition() const override;
    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    CFile* Duplicate() const override;
    LONG Seek(LONG lOff, UINT nFrom) override;
    void SetLength(DWORD dwNewLen) override;
    DWORD GetLength() const override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void LockRange(DWORD dwPos, DWORD dwCount) override;
    void UnlockRange(DWORD dwPos, DWORD dwCount) override;
    void Abort() override;
    void Flush() override;
    void Close() override;

private:
    struct ReadBuffer;
    // Drops read-ahead bytes, moving the handle back to the logical position.
    void DropReadAhead();
    // Fills the read buffer; FALSE at the end of the file.
    BOOL FillReadBuffer();
    // One raw byte from the buffer, or -1 at the end of the file.
    int NextByte();

    BOOL m_bText;
    BOOL m_bAppend;
    std::unique_ptr<ReadBuffer> m_pBuffer;
};
