// CProgressHelper drives the host's progress display for one long operation of a component and
// watches for a cancel request: the display's cancel button, Escape or Ctrl+Break. The keys are
// read through the platform's GetAsyncKeyState, whose key source the application feeds with the
// keys of its own windows (headless: nothing is pressed). Without a registered module manager or
// progress service the display calls are skipped and only the keys cancel. Failed calls into the
// host throw COmbraException (the checks of OmbraException.h). Used on the component's thread.
#pragma once

#include "Includes/HostItf.h"

class CProgressHelper {
public:
    CProgressHelper() = default;
    CProgressHelper(const CProgressHelper&) = delete;
    CProgressHelper& operator=(const CProgressHelper&) = delete;
    // Releases the progress service.
    ~CProgressHelper();

    // Takes a progress owner id from the module manager's current module and opens a display
    // with the text; returns the owner id (-1 without a module manager).
    int Begin(const OLECHAR* text);
    // The range of the positions of StepAndCheckCancel.
    void SetRange(int low, int high);
    // Closes the display.
    void End();
    // Moves the display to the position; true when the user asked to cancel.
    bool StepAndCheckCancel(int position);

    int OwnerID() const { return m_inOwnerID; }

private:
    IProgress* m_pProgress = nullptr;  // the progress service, null until Begin fetches it
    int m_inOwnerID = -1;              // the owner id, -1 until Begin obtained one
};
