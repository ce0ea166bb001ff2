// The 8000-series plotters and drum scanners: CHwWRP8001 (types 9, 11 and 12; the 7002 drum
// drive) and CHwWRP8011 (types 10 and 13; the 7001 FET drive) are the 7000-series plotter
// classes given the 8000-series controller. Each embeds a controller object CHw8000, bound to
// the machine once it is constructed and destroyed before the plotter base, through which its
// commands, drum speed, xenon lamp and status go; plot and scan focus use the scanner drive
// unit's procedures. One thread: the caller's UI thread.
#pragma once

#include "Station/trvdriver_pc/Hw8000.h"
#include "Station/trvdriver_pc/HwWRP7000.h"

namespace trvdriver {

// What both plotters share over their 7000-series base: the controller object and the
// operations that go to it. `name` is the class name of the focus log lines.
template <class Base>
class Plotter8000 : public Base {
public:
    explicit Plotter8000(const char* name) : m_pName(name) {}

    BOOL WaitForDrumSpeed(WORD rpm, WORD previousRpm) override { return m_Hw8000.WaitForDrumSpeed(rpm, previousRpm); }
    using Base::GetDrumSpeed;
    BOOL GetDrumSpeed(WORD* rpm) override { return m_Hw8000.GetDrumSpeed(rpm); }
    // Records the error of the first cover signal that is set.
    void DecodDevReady(const DWORD* status) override;
    CHw8000* GetCHw8000Ptr() override { return &m_Hw8000; }
    BOOL SendKommando(const char* command) override { return m_Hw8000.SendKommando(command); }
    BOOL SendKommandoWithAnswer(const char* command, char* answer) override
    {
        return m_Hw8000.SendKommandoWithAnswer(command, answer);
    }
    BOOL SetPlotFokus(double focus, const double* focusTable, const double* valueTable, WORD n, double offset) override;
    BOOL SetScanFokus(double focus, const double* a, const double* b, WORD n, double value, DWORD lightSource,
                      BOOL clearFirst) override;
    BOOL IsXenonOn() override { return m_Hw8000.IsXenonOn(); }
    BOOL SetXenon(BOOL on) override { return m_Hw8000.SetXenon(on); }

protected:
    // The last step of the derived constructor: from here on the controller reaches the machine.
    void BindController() { m_Hw8000.SetDevice(this); }

    CHw8000 m_Hw8000;

private:
    const char* m_pName;
};

extern template class Plotter8000<CHwWRP7001>;
extern template class Plotter8000<CHwWRP7002>;

}  // namespace trvdriver

class CHwWRP8001 : public trvdriver::Plotter8000<CHwWRP7002> {
public:
    CHwWRP8001();
    ~CHwWRP8001() override;

    // The motor goes off after the initialisation, as on the other machines.
    BOOL StopAfterInit() override;
};

class CHwWRP8011 : public trvdriver::Plotter8000<CHwWRP7001> {
public:
    CHwWRP8011();
    ~CHwWRP8011() override;
};
