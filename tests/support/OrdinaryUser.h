#pragma once
// Root may write any file, whatever its mode. A test of what a user who may not write a file gets
// runs itself again as an ordinary user when the tests run as root.
namespace glint::test {

// True where the test's own steps are to run here: the process is not root's. As root, runs the
// current test again in a child process as the user nobody, fails unless it passed there, and
// returns false.
bool RunAsOrdinaryUser();

} // namespace glint::test
