// The setup sheet's module name and template ids, shared by the sheet's logic in HWCONF32 and
// the builders of its windows (Station/hwconf32/sheet). Constants only; safe from any thread.
#pragma once

namespace hwconf32 {

// The module name under which the sheet's templates are registered and shown.
inline constexpr const char* kSheetModule = "HWCONF32";

enum SheetTemplate : int {
    kTemplateBaseSettings = 102,
    kTemplateKorKox = 104,
    kTemplateWds = 106,
    kTemplateFz = 108,
    kTemplateWrp = 109,
    kTemplateExposing = 116,
    kTemplateElectronic9000 = 120,
    kTemplateSimmer = 122,
    kTemplateOperatorMode = 337,
    kTemplateMbZeb = 338,
    kTemplateApplications = 339,
};

// The Install command of the sheet (no template carries a button for it).
inline constexpr int kInstallCommand = 1010;

}  // namespace hwconf32
