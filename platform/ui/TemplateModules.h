// Which modules' dialog templates the program installed. A library whose windows live in a Qt
// target of their own (its templates registered there as builders) asks here, without Qt,
// whether that target's install call ran before it offers its dialogs. Safe from any thread.
#pragma once

namespace ui {

// Marks the templates of `module` as installed.
void MarkTemplatesInstalled(const char* module);
// Whether MarkTemplatesInstalled ran for `module`.
bool TemplatesInstalled(const char* module);

}  // namespace ui
