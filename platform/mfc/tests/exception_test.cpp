/*
 * Checks run-time class information and the exception classes: how kinds follow the declared
 * bases, how OS errors become file causes, and who frees a thrown exception. Exceptions travel as
 * pointers, so the handlers call Delete when done, and m_bAutoDelete decides whether that call
 * frees the object. CShape and CCircle give the kind checks a chain two classes deep below
 * CObject.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mfc/Exception.h"
#include "platform/win32/WinError.h"

namespace {

class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
    DECLARE_DYNAMIC(CCircle)
};
IMPLEMENT_DYNAMIC(CCircle, CShape)

TEST(RuntimeClass, NamesAndKindsFollowTheDeclaredBases)
{
    CCircle circle;
    // Asking through a base reference shows that the answers come from the object's real class and
    // not from the static type.
    const CObject& object = circle;
    EXPECT_STREQ(object.GetRuntimeClass()->m_lpszClassName, "CCircle");
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(object.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_FALSE(object.IsSerializable());
    // DECLARE_DYNAMIC gives a class its name and base link but no way to create an instance by
    // class, so CreateObject has nothing to call and returns null.
    EXPECT_EQ(object.GetRuntimeClass()->CreateObject(), nullptr);

    CFileException fileException;
    EXPECT_STREQ(fileException.GetRuntimeClass()->m_lpszClassName, "CFileException");
    EXPECT_TRUE(fileException.IsKindOf(RUNTIME_CLASS(CException)));
}

TEST(FileException, OsErrorsMapToTheClassLibraryCauses)
{
    struct Case {
        LONG osError;
        int cause;
    };
    // Several OS errors can share one cause, as ERROR_SEEK and ERROR_NEGATIVE_SEEK both give
    // badSeek. Codes without a cause of their own, such as 123456 and -1, must fall back to
    // genericException.
    const Case cases[] = {
        {0, CFileException::none},
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_INVALID_HANDLE, CFileException::fileNotFound},
        {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
        {ERROR_SEEK, CFileException::badSeek},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_NOT_READY, CFileException::hardIO},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
        {ERROR_FILE_EXISTS, CFileException::accessDenied},
        {ERROR_INVALID_NAME, CFileException::badPath},
        {ERROR_DIR_NOT_EMPTY, CFileException::removeCurrentDir},
        {62, CFileException::directoryFull},
        {11, CFileException::invalidFile},
        {ERROR_INVALID_PARAMETER, CFileException::genericException},
        {123456, CFileException::genericException},
        {-1, CFileException::genericException},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.osError), c.cause) << "OS error " << c.osError;
}

TEST(FileException, ThrownByPointerWithCauseErrorAndName)
{
    try {
        CFileException::ThrowOsError(ERROR_FILE_NOT_FOUND, "C:\\Data\\A.TXT");
        FAIL() << "no exception";
    } catch (CException* e) {
        // The handler catches the base type, so the kind is confirmed before the downcast, and a
        // mismatch stops the test there.
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        auto* fe = static_cast<CFileException*>(e);
        EXPECT_EQ(fe->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(fe->m_lOsError, ERROR_FILE_NOT_FOUND);
        EXPECT_STREQ(fe->m_strFileName, "C:\\Data\\A.TXT");
        char message[128];
        // Starts at a value other than the expected one, so the check below proves that
        // GetErrorMessage stored a result.
        UINT help = 99;
        EXPECT_TRUE(fe->GetErrorMessage(message, sizeof(message), &help));
        EXPECT_NE(std::strstr(message, "C:\\Data\\A.TXT"), nullptr) << message;
        EXPECT_EQ(help, 2u);
        // A short buffer is cut, still terminated.
        char tiny[6];
        EXPECT_TRUE(fe->GetErrorMessage(tiny, sizeof(tiny)));
        // Six bytes leave room for five characters and the terminating zero.
        EXPECT_EQ(std::strlen(tiny), 5u);
        e->Delete();
    }
    // Error 0 is no error: nothing is thrown.
    EXPECT_NO_THROW(CFileException::ThrowOsError(0, "x"));
}

TEST(MemoryException, IsPreallocatedAndSurvivesDelete)
{
    CMemoryException* first = nullptr;
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        first = e;
        EXPECT_FALSE(e->m_bAutoDelete);
        e->Delete();  // must not free the shared object
    }
    try {
        AfxThrowMemoryException();
    } catch (CException* e) {
        // Both throws must hand out the same object. That way reporting exhausted memory needs no
        // new allocation for the exception, and the first Delete must have left the object usable.
        EXPECT_EQ(e, first);
        char message[64];
        EXPECT_TRUE(e->GetErrorMessage(message, sizeof(message)));
        e->Delete();
    }
}

TEST(Exception, DeleteFreesOnlyAutoDeletedObjects)
{
    CFileException onStack(CFileException::diskFull, -1, "f");
    // Has to be cleared before Delete: a new exception has the flag set, as the heap object below
    // shows, and freeing a stack object would corrupt the heap.
    onStack.m_bAutoDelete = FALSE;
    onStack.Delete();  // a stack object stays alive
    EXPECT_EQ(onStack.m_cause, CFileException::diskFull);

    CException* onHeap = new CFileException(CFileException::badSeek);
    EXPECT_TRUE(onHeap->m_bAutoDelete);
    onHeap->Delete();  // ASan reports a leak or double free if this is wrong
}

}  // namespace
