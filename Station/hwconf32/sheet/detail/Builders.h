// The builders of the sheet's templates, one file each, and the parts several machine pages
// share. GUI thread only.
#pragma once

#include <QDialog>
#include <QGridLayout>

namespace hwconf32sheet::detail {

void BuildBaseSettings(QDialog* page);       // 102
void BuildKorKox(QDialog* page);             // 104
void BuildWds(QDialog* page);                // 106
void BuildFz(QDialog* page);                 // 108
void BuildWrp(QDialog* page);                // 109
void BuildExposing(QDialog* dialog);         // 116
void BuildElectronic9000(QDialog* page);     // 120
void BuildSimmer(QDialog* dialog);           // 122
void BuildOperatorMode(QDialog* dialog);     // 337
void BuildMbZeb(QDialog* page);              // 338
void BuildApplications(QDialog* page);       // 339

// The group "Revolution p. minute" (1012 "M&inimum:", 1013 "&Maximum:"), both disabled until
// the page is unlocked, added to the grid.
void AddRevolutionGroup(QWidget* page, QGridLayout* grid);
// The group "Possible Repeat / mm" (1020 "Minim&um:", 1021 "Ma&ximum:").
void AddRepeatGroup(QWidget* page, QGridLayout* grid);
// The fixing roller maximum 1015, disabled until the page is unlocked.
void AddFixingRollerRow(QGridLayout* grid);

}  // namespace hwconf32sheet::detail
