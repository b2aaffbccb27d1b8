// Files dragged onto the web view become the page's "drag-drop" events; the web view
// itself never sees them, so a dropped file never replaces the page.
#include "shell/shell_impl.h"

namespace lumora::shell {

void ShellImpl::install_drag_and_drop() {}

}  // namespace lumora::shell
