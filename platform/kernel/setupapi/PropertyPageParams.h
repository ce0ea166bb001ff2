// The class-install parameters of a request to add property pages to a device's properties
// (DIF_ADDPROPERTYPAGE_ADVANCED): the page handles a co-installer hands back. The Device Manager
// stand-in sets them on a device information list, calls the co-installer and reads them back.
// Records are in memory only; a list keeps the last parameters set on it until it is destroyed.
// Safe from any thread.
#pragma once

#include "platform/kernel/setupapi/SetupApi.h"

struct _PSP;
using HPROPSHEETPAGE = _PSP*;

inline constexpr DI_FUNCTION DIF_ADDPROPERTYPAGE_ADVANCED = 0x00000023;
inline constexpr DWORD MAX_INSTALLWIZARD_DYNAPAGES = 20;

#ifndef ERROR_DI_DO_DEFAULT
#define ERROR_DI_DO_DEFAULT 0xE000020EL
#endif

struct SP_ADDPROPERTYPAGE_DATA {
    SP_CLASSINSTALL_HEADER ClassInstallHeader;
    HWND hwndWizardDlg;
    HPROPSHEETPAGE DynamicPages[MAX_INSTALLWIZARD_DYNAPAGES];
    DWORD NumDynamicPages;
    DWORD Flags;
};

// The list's parameters of the kind of `params->InstallFunction`: the whole record into
// `params` (`size` its room). ERROR_NO_MORE_ITEMS when none were set; ERROR_INSUFFICIENT_BUFFER
// (with `required`) when the room is short.
BOOL SetupDiGetClassInstallParams(HDEVINFO info, SP_DEVINFO_DATA* device, SP_CLASSINSTALL_HEADER* params, DWORD size,
                                  DWORD* required);

namespace setupapi::detail {

// The add-page half of SetupDiSetClassInstallParams (the list is known to be valid).
BOOL SetPropertyPageParams(HDEVINFO info, const SP_CLASSINSTALL_HEADER* params, DWORD size);
// Drops the parameters of a list that is destroyed.
void ForgetPropertyPageParams(HDEVINFO info);
// True for a live device information list (SetupApi.cpp).
bool IsDeviceInfoList(HDEVINFO info);

}  // namespace setupapi::detail
