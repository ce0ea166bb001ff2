/*
 * Packs the dialog's members into one request, shows it through platform/ui and folds the answer
 * into 1 or 2, where any result but 1 counts as 2; the check state goes in with the request and
 * comes back into its member.
 */
#include "Basic/TEXT/TextHub/MessageDialog.h"

#include "platform/texts/TextLibraries.h"
#include "platform/ui/MessageDialog.h"

CMessageDialog::CMessageDialog(const CString& caption, const CString& text, bool okOnly, HWND parent)
    : m_strCaption(caption), m_strText(text), m_bOkOnly(okOnly), m_hParent(parent)
{
}

INT_PTR CMessageDialog::DoModal()
{
    ui::MessageDialogRequest request;
    request.owner = m_hParent;
    request.caption = static_cast<const char*>(m_strCaption);
    request.text = static_cast<const char*>(m_strText);
    request.checkText = static_cast<const char*>(GetSingleString(227));
    request.checked = m_bCheckState;
    request.okOnly = m_bOkOnly;
    request.pictureId = m_uiPicture;
    const ui::MessageDialogAnswer answer = ui::ShowMessageDialog(request);
    m_bCheckState = answer.checked;
    return answer.result == 1 ? 1 : 2;
}
