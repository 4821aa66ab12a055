#pragma once
// What the program registers at start, before its main window exists: the picture classes, the
// document makers (editors, libraries) and the windows and panels the shell reaches by name. The
// program, the screenshot tool and the tests that stand for the program all start the same way.
namespace glint {

void RegisterAll();

} // namespace glint
