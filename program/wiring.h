#pragma once
// What the program registers at start, before its main window exists: the picture classes, and
// into the program's services the document makers and the command records (editors, libraries),
// the canvas's parts and the Windows icon tool. The program, the screenshot tool and the tests
// that stand for the program all start the same way.
namespace glint {

struct TGeneralSettings;
struct TProgramServices;

// settings: the program's own, which the windows the makers make are handed.
void RegisterAll(TProgramServices& services, TGeneralSettings& settings);

} // namespace glint
