// CMessageDialog: the modal dialog of the text manager's confirmations: caption, text, a
// picture (bitmap 201) and a check box (SingleTexts 227) that starts ticked; OK and Cancel, or
// OK alone. DoModal hands it to the dialog handler of platform/ui (the programs' Qt face, the
// tests' script, or the headless default) and records the check box's state on every way out.
// Used on one thread.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

// The picture of the dialog in TextHub's resources (res/MessageDialog.bmp, 38 x 37, 16 colours).
inline constexpr UINT IDB_MESSAGE_DIALOG = 201;

class CMessageDialog {
public:
    CMessageDialog(const CString& caption, const CString& text, bool okOnly, HWND parent);

    // 1 when closed with OK, 2 with Cancel or the window's close box.
    INT_PTR DoModal();

    CString m_strCaption;
    CString m_strText;
    bool m_bCheckState = true;  // the check box's state when the dialog closed
    UINT m_uiPicture = IDB_MESSAGE_DIALOG;
    bool m_bOkOnly;

private:
    HWND m_hParent;
};
