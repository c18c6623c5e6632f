// The check of an update script as END writes it ($$$.lsp), for the row tables as they
// stand: what the checker asks after every edit and of the script a run leaves.
#pragma once

#include <string>

namespace testbench {

// Throws FuzzFinding unless `text`, the $$$.lsp written on END, is well formed for the row
// tables as they stand: the fixed head and tail, one numbered block for each changed
// variable in row order and nothing else, each setting its variable to its value in the
// form AutoLISP reads, parentheses and strings balanced, no comment outside a string.
void CheckUpdateScript(const std::string& text);

}  // namespace testbench
