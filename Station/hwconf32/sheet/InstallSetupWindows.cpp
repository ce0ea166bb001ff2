// The registration of the sheet's templates and the presenters.
#include "Station/hwconf32/SheetTemplates.h"
#include "Station/hwconf32/sheet/Hwconf32Sheet.h"
#include "Station/hwconf32/sheet/detail/Builders.h"
#include "platform/ui/qt/LogicDialog.h"
#include "platform/ui/qt/PropertySheetHost.h"

namespace hwconf32sheet {

// Connects the sheet's template numbers to the functions that build their windows, then installs
// the Qt presenters for dialogs and property sheets. Nothing is built here: only function pointers
// are registered.
void InstallSetupWindows()
{
    using namespace hwconf32;
    // A new template needs its number and builder paired here; the loop below registers exactly
    // these entries.
    const struct {
        int templateId;
        void (*build)(QDialog*);
    } kTemplates[] = {
        {kTemplateBaseSettings, &detail::BuildBaseSettings}, {kTemplateKorKox, &detail::BuildKorKox},
        {kTemplateWds, &detail::BuildWds},                   {kTemplateFz, &detail::BuildFz},
        {kTemplateWrp, &detail::BuildWrp},                   {kTemplateExposing, &detail::BuildExposing},
        {kTemplateElectronic9000, &detail::BuildElectronic9000}, {kTemplateSimmer, &detail::BuildSimmer},
        {kTemplateOperatorMode, &detail::BuildOperatorMode}, {kTemplateMbZeb, &detail::BuildMbZeb},
        {kTemplateApplications, &detail::BuildApplications},
    };
    // Every builder is registered under the same module, so the template id alone tells them
    // apart.
    for (const auto& t : kTemplates)
        ui::RegisterDialogTemplate(kSheetModule, t.templateId, t.build);
    ui::InstallQtDialogPresenter();
    ui::InstallQtPropertySheetPresenter();
}

}  // namespace hwconf32sheet
