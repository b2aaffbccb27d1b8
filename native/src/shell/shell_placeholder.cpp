// The GTK/WebKitGTK shell lands here.
namespace lumora::shell {}
