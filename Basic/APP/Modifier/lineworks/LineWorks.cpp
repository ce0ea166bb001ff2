// The LineWorks module: the line operation classes, their registration and the type library
// LINEWORKSLib.
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"

// Ties the line operation classes to COM: the map pairs each class id with its implementation, and
// the server macro at the end takes this module object, the map and the type library together.
CComModule _Module;

// A class added to LINEWORKS_CLASS_IDS needs its own entry here too, since the id alone does not
// make it creatable by CLSID.
BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_LineStepper, CLineStepper)
OBJECT_ENTRY(CLSID_LineSetter, CLineSetter)
OBJECT_ENTRY(CLSID_LineCopier, CLineCopier)
OBJECT_ENTRY(CLSID_LineShifter, CLineShifter)
OBJECT_ENTRY(CLSID_LineFlipper, CLineFlipper)
OBJECT_ENTRY(CLSID_LutApplierLUT, CLutApplierLUT)
OBJECT_ENTRY(CLSID_LutApplierLUTToLUT, CLutApplierLUTToLUT)
OBJECT_ENTRY(CLSID_LutApplierTrcToLUT, CLutApplierTrcToLUT)
OBJECT_ENTRY(CLSID_ChannelSplitter, CChannelSplitter)
OBJECT_ENTRY(CLSID_LineApplier, CLineApplier)
OBJECT_ENTRY(CLSID_HistogramAnalyzer, CHistogramAnalyzer)
OBJECT_ENTRY(CLSID_TRCHistogramAnalyzer, CTRCHistogramAnalyzer)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_LineWorks)
