// The edit hook: while installed, every plain QLineEdit that the application creates gets a
// CEditEx (the numeric edit's keys and messages), made with its self-delete flag and the
// hook's Return-as-Tab value, so it goes when its widget goes.
//
// A hook object is one application-wide event filter. It acts only on QEvent::Polish (sent
// once, before a widget is first shown) of a widget whose class is exactly QLineEdit (not a
// subclass: someone else's edit), whose parent exists and is not exactly a QComboBox (the edit
// part of a combo box stays plain, that of a QComboBox subclass is hooked), and which has no
// attached control yet (of any module). "Class" is the Qt meta-object class: a subclass with
// its own Q_OBJECT counts as a subclass. Every other event costs one type compare.
//
// InstallEditHook/RemoveEditHook keep the module's one hook: installing again replaces it.
// Part of StationUIBaseQt; GUI thread only.
#pragma once

#include <QObject>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/win32/WinTypes.h"

class STATIONUIBASE_LOCAL CEditHook : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the application (which must exist).
    explicit CEditHook(DWORD returnAsTab = 0);
    ~CEditHook() override;

    DWORD GetReturnAsTab() const { return m_returnAsTab; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DWORD m_returnAsTab;
};

// Installs the module's edit hook with the default Return-as-Tab value (0: Return stays Return).
STATIONUIBASE_LOCAL void InstallEditHook(DWORD returnAsTab = 0);
// Removes the module's edit hook when one is installed; edits already hooked keep their control.
STATIONUIBASE_LOCAL void RemoveEditHook();
