#pragma once
// What the program registers at start, before its main window exists: the picture classes, and
// into the program's services the document makers and the command records (editors, libraries),
// the canvas's parts and the Windows icon tool. The program, the screenshot tool and the tests
// that stand for the program all start the same way.
namespace glint {

struct TProgramServices;

void RegisterAll(TProgramServices& services);

} // namespace glint
